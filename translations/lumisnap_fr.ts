<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>lumisnap::AlertPresenter</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationCanvasView</name>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationColor</name>
    <message>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Jaune</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Violet</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Noir</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationSidebarView</name>
    <message>
        <source>Annotate</source>
        <translation>Annoter</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationWindowController</name>
    <message>
        <source>Annotate Capture</source>
        <translation>Annoter la capture</translation>
    </message>
</context>
<context>
    <name>lumisnap::ApplicationShell</name>
    <message>
        <source>A capture is already in progress.</source>
        <translation>Une capture est déjà en cours.</translation>
    </message>
    <message>
        <source>The capture could not be started.</source>
        <translation>La capture n’a pas pu démarrer.</translation>
    </message>
    <message>
        <source>There are no recent captures.</source>
        <translation>Il n’y a aucune capture récente.</translation>
    </message>
    <message>
        <source>A capture could not be saved, so Lumisnap keeps running: %1</source>
        <translation>Une capture n’a pas pu être enregistrée, Lumisnap reste donc ouvert&#xa0;: %1</translation>
    </message>
    <message>
        <source>Finish or cancel the scrolling capture before quitting Lumisnap.</source>
        <translation>Terminez ou annulez la capture défilante avant de quitter Lumisnap.</translation>
    </message>
    <message>
        <source>A capture could not be saved, so Lumisnap keeps running.</source>
        <translation>Une capture n’a pas pu être enregistrée, Lumisnap reste donc ouvert.</translation>
    </message>
</context>
<context>
    <name>lumisnap::Autosave</name>
    <message>
        <source>Could not save “%1”: %2</source>
        <translation>Impossible d’enregistrer «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>capture taken %1 (%2) was not saved: %3</source>
        <translation>la capture prise le %1 (%2) n’a pas été enregistrée&#xa0;: %3</translation>
    </message>
</context>
<context>
    <name>lumisnap::AutosaveState</name>
    <message>
        <source>saved</source>
        <translation>enregistrée</translation>
    </message>
    <message>
        <source>autosave scheduled</source>
        <translation>enregistrement automatique prévu</translation>
    </message>
    <message>
        <source>autosave paused by a tray move</source>
        <translation>enregistrement automatique suspendu par un déplacement du plateau</translation>
    </message>
    <message>
        <source>autosave paused for editing</source>
        <translation>enregistrement automatique suspendu pendant l’édition</translation>
    </message>
    <message>
        <source>last save failed</source>
        <translation>échec du dernier enregistrement</translation>
    </message>
    <message>
        <source>dismissed</source>
        <translation>retirée</translation>
    </message>
</context>
<context>
    <name>lumisnap::BackgroundStylePicker</name>
    <message>
        <source>%1 background</source>
        <translation>Arrière-plan %1</translation>
    </message>
    <message>
        <source>Background style</source>
        <translation>Style d’arrière-plan</translation>
    </message>
    <message>
        <source>Choose a background</source>
        <translation>Choisir un arrière-plan</translation>
    </message>
    <message>
        <source>Background style: %1</source>
        <translation>Style d’arrière-plan&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureBackgroundStyle</name>
    <message>
        <source>Coast</source>
        <translation>Côte</translation>
    </message>
    <message>
        <source>Ocean</source>
        <translation>Océan</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Couchant</translation>
    </message>
    <message>
        <source>Lavender</source>
        <translation>Lavande</translation>
    </message>
    <message>
        <source>Mint</source>
        <translation>Menthe</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message>
        <source>Pearl</source>
        <translation>Perle</translation>
    </message>
    <message>
        <source>Charcoal</source>
        <translation>Anthracite</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureError</name>
    <message>
        <source>Lumisnap needs Screen Recording access.</source>
        <translation>Lumisnap a besoin de l’accès à l’enregistrement de l’écran.</translation>
    </message>
    <message>
        <source>Lumisnap could not find the active display.</source>
        <translation>Lumisnap n’a pas trouvé l’écran actif.</translation>
    </message>
    <message>
        <source>No window was selected.</source>
        <translation>Aucune fenêtre n’a été choisie.</translation>
    </message>
    <message>
        <source>The selected window is no longer available.</source>
        <translation>La fenêtre choisie n’existe plus.</translation>
    </message>
    <message>
        <source>The screenshot did not contain image data.</source>
        <translation>La capture d’écran ne contenait aucune donnée d’image.</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureSpool</name>
    <message>
        <source>the capture has no pixels</source>
        <translation>la capture n’a aucun pixel</translation>
    </message>
    <message>
        <source>Could not keep the capture in “%1”: %2</source>
        <translation>Impossible de conserver la capture dans «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>“%1” could not be read</source>
        <translation>«&#xa0;%1&#xa0;» n’a pas pu être lu</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureStore</name>
    <message>
        <source>Select only the scrolling content. Leave fixed headers and sidebars outside. Escape cancels.</source>
        <translation>Sélectionnez seulement le contenu qui défile. Laissez dehors les en-têtes et barres latérales fixes. Échap annule.</translation>
    </message>
    <message>
        <source>%1
Until it is saved, the capture is lost if Lumisnap stops.</source>
        <translation>%1
Tant qu’elle n’est pas enregistrée, la capture est perdue si Lumisnap s’arrête.</translation>
    </message>
    <message>
        <source>Some captures kept from the last run could not be read and stay where they are:
%1</source>
        <translation>Des captures conservées de la dernière session n’ont pas pu être lues et restent où elles sont&#xa0;:
%1</translation>
    </message>
    <message>
        <source>capture taken %1 was not saved: %2%3</source>
        <translation>la capture prise le %1 n’a pas été enregistrée&#xa0;: %2%3</translation>
    </message>
    <message>
        <source> (it stays in %1 for the next start)</source>
        <translation> (elle reste dans %1 pour le prochain démarrage)</translation>
    </message>
    <message>
        <source>Finish or cancel this scrolling capture before quitting Lumisnap.</source>
        <translation>Terminez ou annulez cette capture défilante avant de quitter Lumisnap.</translation>
    </message>
    <message>
        <source>Lumisnap could not be started again.</source>
        <translation>Lumisnap n’a pas pu être redémarré.</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureTrayItemView</name>
    <message>
        <source>Dismiss</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>Épingler</translation>
    </message>
    <message>
        <source>Drag to another app</source>
        <translation>Glisser vers une autre application</translation>
    </message>
    <message>
        <source>Save Now</source>
        <translation>Enregistrer maintenant</translation>
    </message>
    <message>
        <source>Pin to Screen</source>
        <translation>Épingler à l’écran</translation>
    </message>
</context>
<context>
    <name>lumisnap::CommandLine</name>
    <message>
        <source>cannot reach the running Lumisnap: no session bus (%1)</source>
        <translation>impossible de joindre le Lumisnap en cours&#xa0;: pas de bus de session (%1)</translation>
    </message>
    <message>
        <source>could not start Lumisnap</source>
        <translation>impossible de démarrer Lumisnap</translation>
    </message>
    <message>
        <source>the running Lumisnap does not answer on the session bus, so it cannot %1</source>
        <translation>le Lumisnap en cours ne répond pas sur le bus de session, il ne peut donc pas exécuter %1</translation>
    </message>
    <message>
        <source>Lumisnap did not start, so it cannot %1</source>
        <translation>Lumisnap n’a pas démarré, il ne peut donc pas exécuter %1</translation>
    </message>
    <message>
        <source>could not reach the running Lumisnap: %1</source>
        <translation>impossible de joindre le Lumisnap en cours&#xa0;: %1</translation>
    </message>
    <message>
        <source>there is no window with the id %1</source>
        <translation>aucune fenêtre n’a l’identifiant %1</translation>
    </message>
    <message>
        <source>%1 is the root window, the whole desktop; use lumisnap full</source>
        <translation>%1 est la fenêtre racine, tout le bureau ; utilisez lumisnap full</translation>
    </message>
    <message>
        <source>window %1 is minimised or hidden; show it on screen first</source>
        <translation>la fenêtre %1 est réduite ou masquée ; affichez-la d’abord à l’écran</translation>
    </message>
    <message>
        <source>Usage: lumisnap full -o FILE.png</source>
        <translation>Utilisation&#xa0;: lumisnap full -o FICHIER.png</translation>
    </message>
    <message>
        <source>Usage: lumisnap window --id NUMBER -o FILE.png   (NUMBER decimal or 0x-hex)</source>
        <translation>Utilisation&#xa0;: lumisnap window --id NOMBRE -o FICHIER.png   (NOMBRE en décimal ou en hexadécimal 0x)</translation>
    </message>
    <message>
        <source>Usage: lumisnap [COMMAND] [OPTIONS]

Without a command, Lumisnap starts in the tray (once per session; a second start changes
nothing). These commands run in that running instance, starting it when none runs:
  area                   capture an area
  window                 capture a window
  full                   capture the screen under the pointer
  scrolling              capture a scrolling area
  tray                   open the recent captures
  settings               open the settings
  quit                   quit, saving every unsaved capture first

One-shot commands for scripts (no tray, no running instance needed):
  full -o FILE.png                 the screen under the pointer into FILE.png
  window --id NUMBER -o FILE.png   one window (decimal or 0x-hex id) into FILE.png
  stitch FRAME.png... -o OUT.png   frames of a scrolled page joined into one image

Options:
  -h, --help             show this help
  -v, --version          show the version
</source>
        <translation>Utilisation&#xa0;: lumisnap [COMMANDE] [OPTIONS]

Sans commande, Lumisnap démarre dans la zone de notification (une fois par session ; un
second démarrage ne change rien). Ces commandes s’exécutent dans cette instance, qui est
démarrée si aucune ne tourne&#xa0;:
  area                   capturer une zone
  window                 capturer une fenêtre
  full                   capturer l’écran sous le pointeur
  scrolling              capturer une zone défilante
  tray                   ouvrir les captures récentes
  settings               ouvrir les paramètres
  quit                   quitter, après avoir enregistré chaque capture non enregistrée

Commandes ponctuelles pour les scripts (sans plateau, sans instance en cours)&#xa0;:
  full -o FICHIER.png                l’écran sous le pointeur dans FICHIER.png
  window --id NOMBRE -o FICHIER.png  une fenêtre (identifiant décimal ou 0x-hex) dans FICHIER.png
  stitch IMAGE.png... -o SORTIE.png  les images d’une page défilée réunies en une seule

Options&#xa0;:
  -h, --help             afficher cette aide
  -v, --version          afficher la version
</translation>
    </message>
    <message>
        <source>--take-over goes without a command</source>
        <translation>--take-over s’emploie sans commande</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>commande inconnue «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>&quot;%1&quot; takes no arguments</source>
        <translation>«&#xa0;%1&#xa0;» ne prend aucun argument</translation>
    </message>
    <message>
        <source>%1 takes no arguments, but was called with &quot;%2&quot;</source>
        <translation>%1 ne prend aucun argument, mais a été appelé avec «&#xa0;%2&#xa0;»</translation>
    </message>
    <message>
        <source>no session bus: %1</source>
        <translation>pas de bus de session&#xa0;: %1</translation>
    </message>
    <message>
        <source>Usage: lumisnap stitch FRAME.png [FRAME.png ...] -o OUT.png</source>
        <translation>Utilisation&#xa0;: lumisnap stitch IMAGE.png [IMAGE.png ...] -o SORTIE.png</translation>
    </message>
    <message>
        <source>%1 x %2 pixels</source>
        <translation>%1 x %2 pixels</translation>
    </message>
    <message>
        <source>the frame is %1, too small to stitch</source>
        <translation>l’image fait %1, trop petite pour être assemblée</translation>
    </message>
    <message>
        <source>the frame is %1, more than the %2 pixels a stitched image may have</source>
        <translation>l’image fait %1, plus que les %2 pixels permis pour une image assemblée</translation>
    </message>
    <message>
        <source>the stitched image would have more than %1 pixels; stitch fewer frames</source>
        <translation>l’image assemblée aurait plus de %1 pixels ; assemblez moins d’images</translation>
    </message>
    <message>
        <source>the frame is %1 but the first is %2; all frames must have one size</source>
        <translation>l’image fait %1 mais la première fait %2 ; toutes les images doivent avoir la même taille</translation>
    </message>
    <message>
        <source>does not overlap the frame before it; each frame must repeat some rows of the one before, and fixed headers or sidebars must be cut off</source>
        <translation>ne chevauche pas l’image précédente ; chaque image doit répéter quelques lignes de la précédente, et les en-têtes ou barres latérales fixes doivent être coupés</translation>
    </message>
    <message>
        <source>cannot read the image (%1)</source>
        <translation>impossible de lire l’image (%1)</translation>
    </message>
    <message>
        <source>is a folder, not an image</source>
        <translation>est un dossier, pas une image</translation>
    </message>
    <message>
        <source>is a pipe; frames must be image files, which are read twice</source>
        <translation>est un tube ; les images doivent être des fichiers, lus deux fois</translation>
    </message>
    <message>
        <source>is not a regular file; frames must be image files</source>
        <translation>n’est pas un fichier ordinaire ; les images doivent être des fichiers</translation>
    </message>
    <message>
        <source>is the frame %1; the output must be another file</source>
        <translation>est l’image %1 ; la sortie doit être un autre fichier</translation>
    </message>
    <message>
        <source>its size is unknown</source>
        <translation>sa taille est inconnue</translation>
    </message>
</context>
<context>
    <name>lumisnap::DesktopPicture</name>
    <message>
        <source>No screenshot service answers on this desktop.</source>
        <translation>Aucun service de capture d’écran ne répond sur ce bureau.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service did not answer in time.</source>
        <translation>Le service de capture d’écran du bureau n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The desktop refused to take the screenshot.</source>
        <translation>Le bureau a refusé de prendre la capture d’écran.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service could not take the screenshot.</source>
        <translation>Le service de capture d’écran du bureau n’a pas pu prendre la capture.</translation>
    </message>
    <message>
        <source>The screenshot the desktop took could not be read.</source>
        <translation>La capture d’écran prise par le bureau n’a pas pu être lue.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service handed over a file that another user or an earlier screenshot left behind.</source>
        <translation>Le service de capture d’écran du bureau a fourni un fichier laissé par un autre utilisateur ou par une capture antérieure.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot does not match the screens; they may have changed.</source>
        <translation>La capture d’écran du bureau ne correspond pas aux écrans ; ils ont peut-être changé.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ImageExportService</name>
    <message>
        <source>%1 “%2”: %3</source>
        <translation>%1 «&#xa0;%2&#xa0;»&#xa0;: %3</translation>
    </message>
    <message>
        <source>Could not create the folder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>“%1” is a symbolic link to “%2”, which does not exist</source>
        <translation>«&#xa0;%1&#xa0;» est un lien symbolique vers «&#xa0;%2&#xa0;», qui n’existe pas</translation>
    </message>
    <message>
        <source>Could not save</source>
        <translation>Impossible d’enregistrer</translation>
    </message>
    <message>
        <source>Could not use the folder</source>
        <translation>Impossible d’utiliser le dossier</translation>
    </message>
    <message>
        <source>it is not a private folder of this user</source>
        <translation>ce n’est pas un dossier privé de cet utilisateur</translation>
    </message>
    <message>
        <source>Could not write</source>
        <translation>Impossible d’écrire</translation>
    </message>
</context>
<context>
    <name>lumisnap::KWinFakeInput</name>
    <message>
        <source>The connection to KWin was lost while Lumisnap scrolled.</source>
        <translation>La connexion à KWin a été perdue pendant que Lumisnap faisait défiler.</translation>
    </message>
    <message>
        <source>Lumisnap cannot scroll there: the point is on no screen.</source>
        <translation>Lumisnap ne peut pas faire défiler à cet endroit : le point n&apos;est sur aucun écran.</translation>
    </message>
    <message>
        <source>Scrolls the window of a scrolling capture</source>
        <translation>Fait défiler la fenêtre d’une capture défilante</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: KWin lets a program turn the wheel only when its installed desktop entry asks for it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), and this Lumisnap has none (the package installs /usr/share/applications/io.lumisnap.Lumisnap.desktop, whose Exec names /usr/bin/lumisnap). Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Le défilement automatique ne peut pas défiler ici : KWin ne laisse un programme tourner la molette que si son entrée de bureau installée le demande (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), et ce Lumisnap n’en a pas (le paquet installe /usr/share/applications/io.lumisnap.Lumisnap.desktop, dont l’Exec nomme /usr/bin/lumisnap). Désactivez le défilement automatique et faites défiler vous-même : chaque nouvelle image est capturée dès qu’elle apparaît.</translation>
    </message>
</context>
<context>
    <name>lumisnap::KWinScreenShot</name>
    <message>
        <source>KWin lets a program take screenshots only when its installed desktop entry asks for it, and this Lumisnap has none (the package installs /usr/share/applications/io.lumisnap.Lumisnap.desktop, whose Exec names /usr/bin/lumisnap). Install Lumisnap from its package, or install the Debian package xdg-desktop-portal-kde, then log out and back in.</source>
        <translation>KWin ne laisse un programme faire des captures d’écran que si son entrée de bureau installée le demande, et ce Lumisnap n’en a pas (le paquet installe /usr/share/applications/io.lumisnap.Lumisnap.desktop, dont l’Exec nomme /usr/bin/lumisnap). Installez Lumisnap depuis son paquet, ou installez le paquet Debian xdg-desktop-portal-kde, puis fermez la session et rouvrez-la.</translation>
    </message>
</context>
<context>
    <name>lumisnap::NoTrayNotice</name>
    <message>
        <source>Lumisnap is running without a tray icon</source>
        <translation>Lumisnap fonctionne sans icône dans la zone de notification</translation>
    </message>
    <message>
        <source>This desktop has no tray to show Lumisnap&apos;s icon and menu in. Capture from the command line instead: bind &quot;lumisnap area&quot; to a keyboard shortcut in your desktop&apos;s keyboard settings (&quot;lumisnap --help&quot; lists the other commands). On GNOME, the AppIndicator extension adds a tray: install the package gnome-shell-extension-appindicator, then turn the extension on in Extensions and log in again.</source>
        <translation>Ce bureau n’a pas de zone de notification où afficher l’icône et le menu de Lumisnap. Capturez plutôt depuis la ligne de commande&#xa0;: associez «&#xa0;lumisnap area&#xa0;» à un raccourci clavier dans les réglages du clavier de votre bureau («&#xa0;lumisnap --help&#xa0;» liste les autres commandes). Sous GNOME, l’extension AppIndicator ajoute une zone de notification&#xa0;: installez le paquet gnome-shell-extension-appindicator, activez l’extension dans Extensions, puis reconnectez-vous.</translation>
    </message>
</context>
<context>
    <name>lumisnap::OutputFile</name>
    <message>
        <source>%1 is a symbolic link of another user in %2, a folder that everyone may write to; it is not followed</source>
        <translation>%1 est un lien symbolique d’un autre utilisateur dans %2, un dossier où tout le monde peut écrire ; il n’est pas suivi</translation>
    </message>
    <message>
        <source>standard output is closed</source>
        <translation>la sortie standard est fermée</translation>
    </message>
    <message>
        <source>Cannot write into a socket</source>
        <translation>Impossible d’écrire dans un socket</translation>
    </message>
    <message>
        <source>Unknown image format “.%1”; the name must end in one of: %2</source>
        <translation>Format d’image inconnu «&#xa0;.%1&#xa0;» ; le nom doit finir par l’un de ceux-ci&#xa0;: %2</translation>
    </message>
    <message>
        <source>Cannot write the image as %1: %2</source>
        <translation>Impossible d’écrire l’image en %1&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>lumisnap::PinnedShotPanel</name>
    <message>
        <source>Pinned Capture</source>
        <translation>Capture épinglée</translation>
    </message>
</context>
<context>
    <name>lumisnap::PinnedShotView</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>lumisnap::Platform</name>
    <message>
        <source>Screen Recording access is required</source>
        <translation>L’accès à l’enregistrement de l’écran est nécessaire</translation>
    </message>
    <message>
        <source>The X server does not let Lumisnap read the screen. It refuses this to untrusted clients, such as programs started over &quot;ssh -X&quot;. Connect with &quot;ssh -Y&quot; (trusted X11 forwarding) or start Lumisnap in the desktop session itself. No settings page changes this.</source>
        <translation>Le serveur X ne laisse pas Lumisnap lire l’écran. Il le refuse aux clients non fiables, comme les programmes lancés via «&#xa0;ssh -X&#xa0;». Connectez-vous avec «&#xa0;ssh -Y&#xa0;» (transfert X11 de confiance) ou lancez Lumisnap dans la session de bureau elle-même. Aucune page de réglages n’y change rien.</translation>
    </message>
</context>
<context>
    <name>lumisnap::RemoteDesktopPortal</name>
    <message>
        <source>The desktop offers no remote desktop service (xdg-desktop-portal).</source>
        <translation>Le bureau n&apos;offre aucun service de bureau à distance (xdg-desktop-portal).</translation>
    </message>
    <message>
        <source>Lumisnap was not allowed to use the pointer, so it cannot turn the wheel.</source>
        <translation>Lumisnap n&apos;a pas été autorisé à utiliser le pointeur ; il ne peut donc pas tourner la molette.</translation>
    </message>
    <message>
        <source>The desktop allowed remote control without the pointer.</source>
        <translation>Le bureau a autorisé le contrôle à distance sans le pointeur.</translation>
    </message>
    <message>
        <source>The desktop&apos;s remote desktop service did not answer in time.</source>
        <translation>Le service de bureau à distance n&apos;a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The desktop&apos;s remote desktop service failed.</source>
        <translation>Le service de bureau à distance a échoué.</translation>
    </message>
    <message>
        <source>The desktop has ended Lumisnap&apos;s use of the pointer.</source>
        <translation>Le bureau a mis fin à l&apos;utilisation du pointeur par Lumisnap.</translation>
    </message>
</context>
<context>
    <name>lumisnap::RemoteDesktopPoster</name>
    <message>
        <source>The pointer cannot be placed on a desktop with several screens.</source>
        <translation>Le pointeur ne peut pas être placé sur un bureau à plusieurs écrans.</translation>
    </message>
    <message>
        <source>Auto-Scroll turns the wheel through the desktop&apos;s remote desktop service, which asks first: in its dialog, turn on &quot;Allow remote interaction&quot; and choose Share, and the capture starts. Or turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Auto-Scroll tourne la molette par le service de bureau à distance du bureau, qui demande d&apos;abord : dans sa fenêtre, activez « Allow remote interaction » et choisissez « Share » : la capture commence alors. Ou désactivez Auto-Scroll et faites défiler vous-même : chaque nouvelle image est capturée à son arrivée.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScreenAccess</name>
    <message>
        <source>Not Now</source>
        <translation>Pas maintenant</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>lumisnap::Screencopy</name>
    <message>
        <source>The compositor did not copy the screen in time.</source>
        <translation>Le compositeur n’a pas copié l’écran à temps.</translation>
    </message>
    <message>
        <source>The compositor could not copy the screen.</source>
        <translation>Le compositeur n’a pas pu copier l’écran.</translation>
    </message>
    <message>
        <source>The compositor copied the screen in a pixel format Lumisnap does not read.</source>
        <translation>Le compositeur a copié l’écran dans un format de pixels que Lumisnap ne lit pas.</translation>
    </message>
    <message>
        <source>Lumisnap does not copy rotated or flipped screens straight from the compositor.</source>
        <translation>Lumisnap ne copie pas directement depuis le compositeur les écrans pivotés ou retournés.</translation>
    </message>
    <message>
        <source>The area lies on no screen.</source>
        <translation>La zone ne se trouve sur aucun écran.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollDriverError</name>
    <message>
        <source>Allow Lumisnap in System Settings → Privacy &amp; Security → Accessibility, then try again. You can also turn off Auto-Scroll.</source>
        <translation>Autorisez Lumisnap dans Réglages système → Confidentialité et sécurité → Accessibilité, puis réessayez. Vous pouvez aussi désactiver le défilement automatique.</translation>
    </message>
    <message>
        <source>Select scrolling content inside an app window, then start a new capture.</source>
        <translation>Sélectionnez un contenu défilant dans la fenêtre d’une application, puis lancez une nouvelle capture.</translation>
    </message>
    <message>
        <source>Capture paused because the selected window moved, closed, or was covered. Bring it back before resuming.</source>
        <translation>Capture en pause, car la fenêtre choisie a bougé, a été fermée ou a été recouverte. Ramenez-la avant de reprendre.</translation>
    </message>
    <message>
        <source>Auto-Scroll could not send a scroll event. Turn off Auto-Scroll to scroll manually.</source>
        <translation>Le défilement automatique n’a pas pu envoyer d’événement de défilement. Désactivez-le pour faire défiler vous-même.</translation>
    </message>
    <message>
        <source>One scroll step moves this content further than the selected area can follow. Select a taller area, or turn off Auto-Scroll and scroll slowly yourself.</source>
        <translation>Un pas de défilement déplace ce contenu plus loin que la zone choisie ne peut suivre. Choisissez une zone plus haute, ou désactivez le défilement automatique et faites défiler lentement vous-même.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureControls</name>
    <message>
        <source>Scrolling Capture</source>
        <translation>Capture défilante</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>Défilement auto</translation>
    </message>
    <message>
        <source>Move the page automatically. Turn off to scroll yourself while Lumisnap captures continuously.</source>
        <translation>Faire défiler la page automatiquement. Désactivez pour faire défiler vous-même pendant que Lumisnap capture en continu.</translation>
    </message>
    <message>
        <source>Open Accessibility Settings</source>
        <translation>Ouvrir les réglages d’accessibilité</translation>
    </message>
    <message>
        <source>Keep fixed headers outside the selection. Keep the window in place.</source>
        <translation>Laissez les en-têtes fixes hors de la sélection. Ne déplacez pas la fenêtre.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminer</translation>
    </message>
    <message numerus="yes">
        <source>%n px captured</source>
        <translation>
            <numerusform>%n px capturé</numerusform>
            <numerusform>%n px capturés</numerusform>
        </translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Lancer la capture</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureError</name>
    <message>
        <source>The capture area changed size. Keep the window and display in place.</source>
        <translation>La zone de capture a changé de taille. Ne déplacez ni la fenêtre ni l’écran.</translation>
    </message>
    <message>
        <source>Could not align this section. Scroll back a little and retry. Keep fixed headers and sidebars outside the capture area.</source>
        <translation>Impossible d’aligner cette section. Remontez un peu et réessayez. Laissez les en-têtes et barres latérales fixes hors de la zone de capture.</translation>
    </message>
    <message>
        <source>This capture has reached its image memory limit. Finish it and start another capture.</source>
        <translation>Cette capture a atteint sa limite de mémoire d’image. Terminez-la et lancez-en une autre.</translation>
    </message>
    <message>
        <source>The selected area could not be captured.</source>
        <translation>La zone choisie n’a pas pu être capturée.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureModel</name>
    <message>
        <source>Ready to capture. Auto-Scroll will move the page for you.</source>
        <translation>Prêt à capturer. Le défilement automatique fera défiler la page pour vous.</translation>
    </message>
    <message>
        <source>Scrolling and capturing… You can pause or finish at any time.</source>
        <translation>Défilement et capture… Vous pouvez mettre en pause ou terminer à tout moment.</translation>
    </message>
    <message>
        <source>Scroll down slowly. New content is captured automatically.</source>
        <translation>Faites défiler lentement vers le bas. Le nouveau contenu est capturé automatiquement.</translation>
    </message>
    <message>
        <source>Pausing after the current section…</source>
        <translation>Pause après la section en cours…</translation>
    </message>
    <message>
        <source>Paused. Resume to continue, or Done to keep this capture.</source>
        <translation>En pause. «&#xa0;Reprendre&#xa0;» pour continuer, ou «&#xa0;Terminer&#xa0;» pour garder cette capture.</translation>
    </message>
    <message>
        <source>Finishing the current section…</source>
        <translation>Fin de la section en cours…</translation>
    </message>
    <message>
        <source>Creating your screenshot…</source>
        <translation>Création de votre capture d’écran…</translation>
    </message>
    <message>
        <source>No more movement detected. Click Done, or Resume if more content loads.</source>
        <translation>Plus aucun mouvement détecté. Cliquez sur «&#xa0;Terminer&#xa0;», ou sur «&#xa0;Reprendre&#xa0;» si du contenu se charge encore.</translation>
    </message>
    <message>
        <source>The page did not move. Turn off Auto-Scroll to scroll manually, or choose a different area.</source>
        <translation>La page n’a pas bougé. Désactivez le défilement automatique pour faire défiler vous-même, ou choisissez une autre zone.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureWindowController</name>
    <message>
        <source>Scrolling Capture</source>
        <translation>Capture défilante</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingPreviewView</name>
    <message>
        <source>Live preview of captured content</source>
        <translation>Aperçu en direct du contenu capturé</translation>
    </message>
</context>
<context>
    <name>lumisnap::SessionPlatform</name>
    <message>
        <source>Lumisnap shows its windows through Xwayland, and no X display is reachable (%1). Enable Xwayland in the compositor, or install the Debian package xwayland.</source>
        <translation>Lumisnap affiche ses fenêtres via Xwayland, et aucun affichage X n’est joignable (%1). Activez Xwayland dans le compositeur, ou installez le paquet Debian xwayland.</translation>
    </message>
</context>
<context>
    <name>lumisnap::SettingsWindow</name>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n seconde</numerusform>
            <numerusform>%n secondes</numerusform>
        </translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Autorisé</translation>
    </message>
    <message>
        <source>Needs access</source>
        <translation>Accès requis</translation>
    </message>
    <message>
        <source>Lumisnap, Menu bar screenshot utility</source>
        <translation>Lumisnap, utilitaire de capture d’écran de la barre de menus</translation>
    </message>
    <message>
        <source>Menu bar screenshot utility</source>
        <translation>Utilitaire de capture d’écran de la barre de menus</translation>
    </message>
    <message>
        <source>Lumisnap Settings</source>
        <translation>Paramètres de Lumisnap</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Autorisations</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>Autosave</source>
        <translation>Enregistrement auto</translation>
    </message>
    <message>
        <source>Save location</source>
        <translation>Emplacement</translation>
    </message>
    <message>
        <source>Screen Recording</source>
        <translation>Enregistrement de l’écran</translation>
    </message>
    <message>
        <source>Recheck</source>
        <translation>Vérifier à nouveau</translation>
    </message>
    <message>
        <source>Request Access</source>
        <translation>Demander l’accès</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>Réglages système</translation>
    </message>
    <message>
        <source>Restart Lumisnap</source>
        <translation>Redémarrer Lumisnap</translation>
    </message>
</context>
<context>
    <name>lumisnap::ShmSegment</name>
    <message>
        <source>shmget failed: %1</source>
        <translation>échec de shmget&#xa0;: %1</translation>
    </message>
    <message>
        <source>shmat failed: %1</source>
        <translation>échec de shmat&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>lumisnap::StrokeWidth</name>
    <message>
        <source>Thin</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Moyen</translation>
    </message>
    <message>
        <source>Thick</source>
        <translation>Épais</translation>
    </message>
</context>
<context>
    <name>lumisnap::ToolPresentation</name>
    <message>
        <source>Arrow</source>
        <translation>Flèche</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Ligne</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Highlighter</source>
        <translation>Surligneur</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>Numéros</translation>
    </message>
    <message>
        <source>Pixelate</source>
        <translation>Pixeliser</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Flouter</translation>
    </message>
    <message>
        <source>Click to place the next number.</source>
        <translation>Cliquez pour placer le numéro suivant.</translation>
    </message>
    <message>
        <source>Drag from the arrow&apos;s tail to where it should point.</source>
        <translation>Faites glisser depuis la queue de la flèche jusqu’à l’endroit visé.</translation>
    </message>
    <message>
        <source>Drag to draw a straight line.</source>
        <translation>Faites glisser pour tracer une ligne droite.</translation>
    </message>
    <message>
        <source>Drag to outline a rectangle.</source>
        <translation>Faites glisser pour tracer un rectangle.</translation>
    </message>
    <message>
        <source>Drag to outline an ellipse.</source>
        <translation>Faites glisser pour tracer une ellipse.</translation>
    </message>
    <message>
        <source>Drag across the content you want to highlight.</source>
        <translation>Faites glisser sur le contenu à surligner.</translation>
    </message>
    <message>
        <source>Click where you want text, then type.</source>
        <translation>Cliquez là où vous voulez du texte, puis tapez.</translation>
    </message>
    <message>
        <source>Click to place number %1.</source>
        <translation>Cliquez pour placer le numéro %1.</translation>
    </message>
    <message>
        <source>Drag across an area to pixelate it.</source>
        <translation>Faites glisser sur une zone pour la pixeliser.</translation>
    </message>
    <message>
        <source>Drag across an area to blur it.</source>
        <translation>Faites glisser sur une zone pour la flouter.</translation>
    </message>
    <message>
        <source>%1 needs an area. Click and drag across the screenshot.</source>
        <translation>«&#xa0;%1&#xa0;» demande une zone. Cliquez et faites glisser sur la capture d’écran.</translation>
    </message>
</context>
<context>
    <name>lumisnap::TrayLayout</name>
    <message numerus="yes">
        <source>Autosaves to Downloads in %ns</source>
        <translation>
            <numerusform>Enregistrement dans Téléchargements d’ici %n s</numerusform>
            <numerusform>Enregistrement dans Téléchargements d’ici %n s</numerusform>
        </translation>
    </message>
    <message>
        <source>Autosave paused because the tray was moved</source>
        <translation>Enregistrement automatique suspendu, car le plateau a été déplacé</translation>
    </message>
    <message>
        <source>Autosave paused while editing</source>
        <translation>Enregistrement automatique suspendu pendant l’édition</translation>
    </message>
    <message>
        <source>Save failed. Use Save to retry.</source>
        <translation>Échec de l’enregistrement. «&#xa0;Enregistrer&#xa0;» pour réessayer.</translation>
    </message>
    <message>
        <source>Unsaved edits</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <source>Saved to Downloads</source>
        <translation>Enregistrée dans Téléchargements</translation>
    </message>
</context>
<context>
    <name>lumisnap::TrayMenu</name>
    <message>
        <source>%1 is not available on this desktop</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas disponible sur ce bureau</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capture Area</source>
        <translation>Capturer une zone</translation>
    </message>
    <message>
        <source>Capture Window</source>
        <translation>Capturer une fenêtre</translation>
    </message>
    <message>
        <source>Capture Full Screen</source>
        <translation>Capturer tout l’écran</translation>
    </message>
    <message>
        <source>Capture Scrolling Area</source>
        <translation>Capturer une zone défilante</translation>
    </message>
    <message>
        <source>Open Recent Captures</source>
        <translation>Ouvrir les captures récentes</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Paramètres…</translation>
    </message>
    <message>
        <source>Quit Lumisnap</source>
        <translation>Quitter Lumisnap</translation>
    </message>
</context>
<context>
    <name>lumisnap::VirtualPointer</name>
    <message>
        <source>The connection to the compositor was lost while Lumisnap scrolled.</source>
        <translation>La connexion au compositeur a été perdue pendant que Lumisnap faisait défiler.</translation>
    </message>
    <message>
        <source>Lumisnap cannot scroll there: the point is on no screen.</source>
        <translation>Lumisnap ne peut pas faire défiler à cet endroit : le point n&apos;est sur aucun écran.</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: the compositor does not offer the virtual pointer (zwlr_virtual_pointer_manager_v1) through which Lumisnap turns the wheel. Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Le défilement automatique ne peut pas défiler ici : le compositeur n’offre pas le pointeur virtuel (zwlr_virtual_pointer_manager_v1) par lequel Lumisnap tourne la molette. Désactivez le défilement automatique et faites défiler vous-même : chaque nouvelle image est capturée dès qu’elle apparaît.</translation>
    </message>
</context>
<context>
    <name>lumisnap::WaylandPlatform</name>
    <message>
        <source>Capture Window does not work on Wayland desktops yet: the desktop does not tell Lumisnap where the windows of other programs are. Use Capture Area around the window instead.</source>
        <translation>«&#xa0;Capturer une fenêtre&#xa0;» ne fonctionne pas encore sur les bureaux Wayland&#xa0;: le bureau n’indique pas à Lumisnap où sont les fenêtres des autres programmes. Utilisez plutôt «&#xa0;Capturer une zone&#xa0;» autour de la fenêtre.</translation>
    </message>
    <message>
        <source>Screen Recording access is required</source>
        <translation>L’accès à l’enregistrement de l’écran est nécessaire</translation>
    </message>
    <message>
        <source> and pipewire (which it needs running)</source>
        <translation> et pipewire (qui doit être lancé)</translation>
    </message>
    <message>
        <source>On Wayland, Lumisnap takes screenshots through the desktop&apos;s screenshot portal, and none answers in this session. Install the Debian package %1%2, then log out and back in. No settings page changes this.</source>
        <translation>Sous Wayland, Lumisnap prend les captures d’écran via le portail de capture du bureau, et aucun ne répond dans cette session. Installez le paquet Debian %1%2, puis déconnectez-vous et reconnectez-vous. Aucune page de réglages n’y change rien.</translation>
    </message>
    <message>
        <source>GNOME was asked &quot;Allow Applications to Take Screenshots?&quot; and the answer was Deny. GNOME remembers it for every program outside a Flatpak sandbox, and GNOME Settings has no switch for it. To be asked again, forget the answer from a terminal:

gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore --method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot &apos;&apos;

then capture again and choose Allow.</source>
        <translation>GNOME a demandé s’il fallait autoriser les applications à prendre des captures d’écran («&#xa0;Allow Applications to Take Screenshots?&#xa0;») et la réponse a été Refuser. GNOME s’en souvient pour tout programme hors d’un bac à sable Flatpak, et les Paramètres de GNOME n’ont aucun interrupteur pour cela. Pour que la question soit reposée, oubliez la réponse depuis un terminal&#xa0;:

gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore --method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot &apos;&apos;

puis capturez à nouveau et choisissez Autoriser.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot portal refused or failed to take the screenshot. Where the desktop asked, capture again and choose Allow; otherwise the portal&apos;s messages in the session&apos;s log (journalctl --user) say why. No settings page changes this.</source>
        <translation>Le portail de capture du bureau a refusé ou échoué à prendre la capture d’écran. Si le bureau a posé la question, capturez à nouveau et choisissez Autoriser ; sinon, les messages du portail dans le journal de la session (journalctl --user) disent pourquoi. Aucune page de réglages n’y change rien.</translation>
    </message>
    <message>
        <source>On Wayland, a window is captured from a picture of the desktop.</source>
        <translation>Sous Wayland, une fenêtre est capturée à partir d&apos;une image du bureau.</translation>
    </message>
    <message>
        <source>This desktop does not show Lumisnap its windows: Capture Window opens the desktop&apos;s own screenshot dialog. Choose the window there, then take the screenshot.</source>
        <translation>Ce bureau ne montre pas ses fenêtres à Lumisnap : « Capturer une fenêtre » ouvre la boîte de dialogue de capture d&apos;écran du bureau. Choisissez-y la fenêtre, puis prenez la capture.</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: this desktop offers Lumisnap no way to turn the wheel over other programs&apos; windows. Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Le défilement automatique ne peut pas défiler ici : ce bureau n’offre à Lumisnap aucun moyen de tourner la molette sur les fenêtres des autres programmes. Désactivez le défilement automatique et faites défiler vous-même : chaque nouvelle image est capturée dès qu’elle apparaît.</translation>
    </message>
    <message>
        <source>%1 Turn off Auto-Scroll and scroll yourself, or start a new capture to be asked again.</source>
        <translation>%1 Désactivez le défilement automatique et faites défiler vous-même, ou commencez une nouvelle capture pour être de nouveau sollicité.</translation>
    </message>
    <message>
        <source>This desktop does not tell Lumisnap where the windows of other programs are: if the window moves or is covered, the capture notices only when the frames stop lining up.</source>
        <translation>Ce bureau n’indique pas à Lumisnap où se trouvent les fenêtres des autres programmes : si la fenêtre est déplacée ou recouverte, la capture ne s’en aperçoit que lorsque les images ne se raccordent plus.</translation>
    </message>
</context>
<context>
    <name>lumisnap::WaylandSession</name>
    <message>
        <source>the xdg-desktop-portal backend of your desktop</source>
        <translation>le module xdg-desktop-portal de votre bureau</translation>
    </message>
</context>
<context>
    <name>lumisnap::WindowList</name>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
</context>
<context>
    <name>lumisnap::WindowSelectionView</name>
    <message>
        <source>Lumisnap window selection</source>
        <translation>Sélection de fenêtre de Lumisnap</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Capture</name>
    <message>
        <source>Unsupported screen format: depth %1; only 24-bit and 32-bit TrueColor screens with 32 bits per pixel can be captured</source>
        <translation>Format d’écran non pris en charge&#xa0;: profondeur %1 ; seuls les écrans TrueColor de 24 et 32 bits à 32 bits par pixel peuvent être capturés</translation>
    </message>
    <message>
        <source>Cannot make a %1x%2 image</source>
        <translation>Impossible de créer une image de %1x%2</translation>
    </message>
    <message>
        <source>The X server sent a short image</source>
        <translation>Le serveur X a envoyé une image incomplète</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Connection</name>
    <message>
        <source>Cannot open display: DISPLAY is not set</source>
        <translation>Impossible d’ouvrir l’affichage&#xa0;: DISPLAY n’est pas défini</translation>
    </message>
    <message>
        <source>Cannot open display %1</source>
        <translation>Impossible d’ouvrir l’affichage %1</translation>
    </message>
    <message>
        <source>Display %1 has no screen %2</source>
        <translation>L’affichage %1 n’a pas d’écran %2</translation>
    </message>
    <message>
        <source>The connection to display %1 was lost</source>
        <translation>La connexion à l’affichage %1 a été perdue</translation>
    </message>
    <message>
        <source>X request %1 failed</source>
        <translation>La requête X %1 a échoué</translation>
    </message>
    <message>
        <source>X request %1 failed with error %2</source>
        <translation>La requête X %1 a échoué avec l’erreur %2</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Input</name>
    <message>
        <source>The X server has no XTEST extension</source>
        <translation>Le serveur X n’a pas l’extension XTEST</translation>
    </message>
</context>
</TS>
