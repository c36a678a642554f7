<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationColor</name>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationSidebarView</name>
    <message>
        <source>Annotate</source>
        <translation>Beschriften</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>lumisnap::AnnotationWindowController</name>
    <message>
        <source>Annotate Capture</source>
        <translation>Aufnahme beschriften</translation>
    </message>
</context>
<context>
    <name>lumisnap::ApplicationShell</name>
    <message>
        <source>A capture is already in progress.</source>
        <translation>Es läuft bereits eine Aufnahme.</translation>
    </message>
    <message>
        <source>The capture could not be started.</source>
        <translation>Die Aufnahme konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>There are no recent captures.</source>
        <translation>Es gibt keine letzten Aufnahmen.</translation>
    </message>
    <message>
        <source>A capture could not be saved, so Lumisnap keeps running: %1</source>
        <translation>Eine Aufnahme konnte nicht gespeichert werden, daher läuft Lumisnap weiter: %1</translation>
    </message>
    <message>
        <source>Finish or cancel the scrolling capture before quitting Lumisnap.</source>
        <translation>Schließen Sie die Scroll-Aufnahme ab oder brechen Sie sie ab, bevor Sie Lumisnap beenden.</translation>
    </message>
    <message>
        <source>A capture could not be saved, so Lumisnap keeps running.</source>
        <translation>Eine Aufnahme konnte nicht gespeichert werden, daher läuft Lumisnap weiter.</translation>
    </message>
</context>
<context>
    <name>lumisnap::Autosave</name>
    <message>
        <source>Could not save “%1”: %2</source>
        <translation>„%1“ konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>capture taken %1 (%2) was not saved: %3</source>
        <translation>Die Aufnahme von %1 (%2) wurde nicht gespeichert: %3</translation>
    </message>
</context>
<context>
    <name>lumisnap::AutosaveState</name>
    <message>
        <source>saved</source>
        <translation>gespeichert</translation>
    </message>
    <message>
        <source>autosave scheduled</source>
        <translation>automatisches Speichern geplant</translation>
    </message>
    <message>
        <source>autosave paused by a tray move</source>
        <translation>automatisches Speichern angehalten, weil die Ablage verschoben wurde</translation>
    </message>
    <message>
        <source>autosave paused for editing</source>
        <translation>automatisches Speichern während der Bearbeitung angehalten</translation>
    </message>
    <message>
        <source>last save failed</source>
        <translation>letztes Speichern fehlgeschlagen</translation>
    </message>
    <message>
        <source>dismissed</source>
        <translation>verworfen</translation>
    </message>
</context>
<context>
    <name>lumisnap::BackgroundStylePicker</name>
    <message>
        <source>%1 background</source>
        <translation>Hintergrund %1</translation>
    </message>
    <message>
        <source>Background style</source>
        <translation>Hintergrundstil</translation>
    </message>
    <message>
        <source>Choose a background</source>
        <translation>Hintergrund wählen</translation>
    </message>
    <message>
        <source>Background style: %1</source>
        <translation>Hintergrundstil: %1</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureBackgroundStyle</name>
    <message>
        <source>Coast</source>
        <translation>Küste</translation>
    </message>
    <message>
        <source>Ocean</source>
        <translation>Ozean</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Abendrot</translation>
    </message>
    <message>
        <source>Lavender</source>
        <translation>Lavendel</translation>
    </message>
    <message>
        <source>Mint</source>
        <translation>Minze</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Pearl</source>
        <translation>Perle</translation>
    </message>
    <message>
        <source>Charcoal</source>
        <translation>Anthrazit</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureError</name>
    <message>
        <source>Lumisnap needs Screen Recording access.</source>
        <translation>Lumisnap braucht Zugriff auf die Bildschirmaufnahme.</translation>
    </message>
    <message>
        <source>Lumisnap could not find the active display.</source>
        <translation>Lumisnap konnte den aktiven Bildschirm nicht finden.</translation>
    </message>
    <message>
        <source>No window was selected.</source>
        <translation>Es wurde kein Fenster ausgewählt.</translation>
    </message>
    <message>
        <source>The selected window is no longer available.</source>
        <translation>Das ausgewählte Fenster ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>The screenshot did not contain image data.</source>
        <translation>Das Bildschirmfoto enthielt keine Bilddaten.</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureSpool</name>
    <message>
        <source>the capture has no pixels</source>
        <translation>die Aufnahme hat keine Pixel</translation>
    </message>
    <message>
        <source>Could not keep the capture in “%1”: %2</source>
        <translation>Die Aufnahme konnte nicht in „%1“ aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>“%1” could not be read</source>
        <translation>„%1“ konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureStore</name>
    <message>
        <source>Select only the scrolling content. Leave fixed headers and sidebars outside. Escape cancels.</source>
        <translation>Wählen Sie nur den scrollenden Inhalt aus. Lassen Sie feste Kopfzeilen und Seitenleisten außen vor. Escape bricht ab.</translation>
    </message>
    <message>
        <source>%1
Until it is saved, the capture is lost if Lumisnap stops.</source>
        <translation>%1
Bis sie gespeichert ist, geht die Aufnahme verloren, wenn Lumisnap endet.</translation>
    </message>
    <message>
        <source>Some captures kept from the last run could not be read and stay where they are:
%1</source>
        <translation>Einige aus dem letzten Lauf aufbewahrte Aufnahmen konnten nicht gelesen werden und bleiben, wo sie sind:
%1</translation>
    </message>
    <message>
        <source>capture taken %1 was not saved: %2%3</source>
        <translation>Die Aufnahme von %1 wurde nicht gespeichert: %2%3</translation>
    </message>
    <message>
        <source> (it stays in %1 for the next start)</source>
        <translation> (sie bleibt für den nächsten Start in %1)</translation>
    </message>
    <message>
        <source>Finish or cancel this scrolling capture before quitting Lumisnap.</source>
        <translation>Schließen Sie diese Scroll-Aufnahme ab oder brechen Sie sie ab, bevor Sie Lumisnap beenden.</translation>
    </message>
    <message>
        <source>Lumisnap could not be started again.</source>
        <translation>Lumisnap konnte nicht neu gestartet werden.</translation>
    </message>
</context>
<context>
    <name>lumisnap::CaptureTrayItemView</name>
    <message>
        <source>Dismiss</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>Anheften</translation>
    </message>
    <message>
        <source>Drag to another app</source>
        <translation>In ein anderes Programm ziehen</translation>
    </message>
    <message>
        <source>Save Now</source>
        <translation>Jetzt speichern</translation>
    </message>
    <message>
        <source>Pin to Screen</source>
        <translation>An den Bildschirm heften</translation>
    </message>
</context>
<context>
    <name>lumisnap::CommandLine</name>
    <message>
        <source>cannot reach the running Lumisnap: no session bus (%1)</source>
        <translation>das laufende Lumisnap ist nicht erreichbar: kein Sitzungsbus (%1)</translation>
    </message>
    <message>
        <source>could not start Lumisnap</source>
        <translation>Lumisnap konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the running Lumisnap does not answer on the session bus, so it cannot %1</source>
        <translation>das laufende Lumisnap antwortet nicht auf dem Sitzungsbus, daher kann es %1 nicht ausführen</translation>
    </message>
    <message>
        <source>Lumisnap did not start, so it cannot %1</source>
        <translation>Lumisnap ist nicht gestartet, daher kann es %1 nicht ausführen</translation>
    </message>
    <message>
        <source>could not reach the running Lumisnap: %1</source>
        <translation>das laufende Lumisnap war nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>there is no window with the id %1</source>
        <translation>es gibt kein Fenster mit der Kennung %1</translation>
    </message>
    <message>
        <source>%1 is the root window, the whole desktop; use lumisnap full</source>
        <translation>%1 ist das Wurzelfenster, der ganze Desktop; verwenden Sie lumisnap full</translation>
    </message>
    <message>
        <source>window %1 is minimised or hidden; show it on screen first</source>
        <translation>Fenster %1 ist minimiert oder verborgen; zeigen Sie es zuerst auf dem Bildschirm an</translation>
    </message>
    <message>
        <source>Usage: lumisnap full -o FILE.png</source>
        <translation>Aufruf: lumisnap full -o DATEI.png</translation>
    </message>
    <message>
        <source>Usage: lumisnap window --id NUMBER -o FILE.png   (NUMBER decimal or 0x-hex)</source>
        <translation>Aufruf: lumisnap window --id NUMMER -o DATEI.png   (NUMMER dezimal oder 0x-hexadezimal)</translation>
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
        <translation>Aufruf: lumisnap [BEFEHL] [OPTIONEN]

Ohne Befehl startet Lumisnap in der Systemleiste (einmal je Sitzung; ein zweiter Start
ändert nichts). Diese Befehle laufen in dieser Instanz und starten sie, wenn keine läuft:
  area                   einen Bereich aufnehmen
  window                 ein Fenster aufnehmen
  full                   den Bildschirm unter dem Zeiger aufnehmen
  scrolling              einen Scrollbereich aufnehmen
  tray                   die letzten Aufnahmen öffnen
  settings               die Einstellungen öffnen
  quit                   beenden, nachdem jede ungesicherte Aufnahme gespeichert ist

Einmalige Befehle für Skripte (ohne Ablage, ohne laufende Instanz):
  full -o DATEI.png                der Bildschirm unter dem Zeiger in DATEI.png
  window --id NUMMER -o DATEI.png  ein Fenster (Kennung dezimal oder 0x-hex) in DATEI.png
  stitch BILD.png... -o ZIEL.png   Bilder einer gescrollten Seite zu einem Bild gefügt

Optionen:
  -h, --help             diese Hilfe anzeigen
  -v, --version          die Version anzeigen
</translation>
    </message>
    <message>
        <source>--take-over goes without a command</source>
        <translation>--take-over steht ohne Befehl</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>&quot;%1&quot; takes no arguments</source>
        <translation>„%1“ nimmt keine Argumente</translation>
    </message>
    <message>
        <source>%1 takes no arguments, but was called with &quot;%2&quot;</source>
        <translation>%1 nimmt keine Argumente, wurde aber mit „%2“ aufgerufen</translation>
    </message>
    <message>
        <source>no session bus: %1</source>
        <translation>kein Sitzungsbus: %1</translation>
    </message>
    <message>
        <source>Usage: lumisnap stitch FRAME.png [FRAME.png ...] -o OUT.png</source>
        <translation>Aufruf: lumisnap stitch BILD.png [BILD.png ...] -o ZIEL.png</translation>
    </message>
    <message>
        <source>%1 x %2 pixels</source>
        <translation>%1 x %2 Pixel</translation>
    </message>
    <message>
        <source>the frame is %1, too small to stitch</source>
        <translation>das Bild ist %1 groß, zu klein zum Zusammenfügen</translation>
    </message>
    <message>
        <source>the frame is %1, more than the %2 pixels a stitched image may have</source>
        <translation>das Bild ist %1 groß, mehr als die %2 Pixel, die ein zusammengefügtes Bild haben darf</translation>
    </message>
    <message>
        <source>the stitched image would have more than %1 pixels; stitch fewer frames</source>
        <translation>das zusammengefügte Bild hätte mehr als %1 Pixel; fügen Sie weniger Bilder zusammen</translation>
    </message>
    <message>
        <source>the frame is %1 but the first is %2; all frames must have one size</source>
        <translation>das Bild ist %1 groß, das erste aber %2; alle Bilder müssen gleich groß sein</translation>
    </message>
    <message>
        <source>does not overlap the frame before it; each frame must repeat some rows of the one before, and fixed headers or sidebars must be cut off</source>
        <translation>überlappt nicht mit dem Bild davor; jedes Bild muss einige Zeilen des vorigen wiederholen, und feste Kopfzeilen oder Seitenleisten müssen abgeschnitten sein</translation>
    </message>
    <message>
        <source>cannot read the image (%1)</source>
        <translation>das Bild kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>is a folder, not an image</source>
        <translation>ist ein Ordner, kein Bild</translation>
    </message>
    <message>
        <source>is a pipe; frames must be image files, which are read twice</source>
        <translation>ist eine Pipe; Bilder müssen Bilddateien sein, die zweimal gelesen werden</translation>
    </message>
    <message>
        <source>is not a regular file; frames must be image files</source>
        <translation>ist keine reguläre Datei; Bilder müssen Bilddateien sein</translation>
    </message>
    <message>
        <source>is the frame %1; the output must be another file</source>
        <translation>ist das Bild %1; die Ausgabe muss eine andere Datei sein</translation>
    </message>
    <message>
        <source>its size is unknown</source>
        <translation>seine Größe ist unbekannt</translation>
    </message>
</context>
<context>
    <name>lumisnap::DesktopPicture</name>
    <message>
        <source>No screenshot service answers on this desktop.</source>
        <translation>Auf diesem Desktop antwortet kein Bildschirmfoto-Dienst.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service did not answer in time.</source>
        <translation>Der Bildschirmfoto-Dienst des Desktops hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The desktop refused to take the screenshot.</source>
        <translation>Der Desktop hat das Bildschirmfoto verweigert.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service could not take the screenshot.</source>
        <translation>Der Bildschirmfoto-Dienst des Desktops konnte das Bildschirmfoto nicht aufnehmen.</translation>
    </message>
    <message>
        <source>The screenshot the desktop took could not be read.</source>
        <translation>Das Bildschirmfoto des Desktops konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot service handed over a file that another user or an earlier screenshot left behind.</source>
        <translation>Der Bildschirmfoto-Dienst des Desktops hat eine Datei übergeben, die ein anderer Benutzer oder ein früheres Bildschirmfoto hinterlassen hat.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot does not match the screens; they may have changed.</source>
        <translation>Das Bildschirmfoto des Desktops passt nicht zu den Bildschirmen; sie haben sich vielleicht geändert.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ImageExportService</name>
    <message>
        <source>%1 “%2”: %3</source>
        <translation>%1 – „%2“: %3</translation>
    </message>
    <message>
        <source>Could not create the folder</source>
        <translation>Ordner konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>“%1” is a symbolic link to “%2”, which does not exist</source>
        <translation>„%1“ ist ein symbolischer Link auf „%2“, das es nicht gibt</translation>
    </message>
    <message>
        <source>Could not save</source>
        <translation>Speichern fehlgeschlagen</translation>
    </message>
    <message>
        <source>Could not use the folder</source>
        <translation>Ordner kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>it is not a private folder of this user</source>
        <translation>er ist kein privater Ordner dieses Benutzers</translation>
    </message>
    <message>
        <source>Could not write</source>
        <translation>Schreiben fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>lumisnap::KWinFakeInput</name>
    <message>
        <source>The connection to KWin was lost while Lumisnap scrolled.</source>
        <translation>Die Verbindung zu KWin ging verloren, während Lumisnap scrollte.</translation>
    </message>
    <message>
        <source>Lumisnap cannot scroll there: the point is on no screen.</source>
        <translation>Lumisnap kann dort nicht scrollen: Der Punkt liegt auf keinem Bildschirm.</translation>
    </message>
    <message>
        <source>Scrolls the window of a scrolling capture</source>
        <translation>Scrollt das Fenster einer Scroll-Aufnahme</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: KWin lets a program turn the wheel only when its installed desktop entry asks for it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), and this Lumisnap has none (the package installs /usr/share/applications/io.lumisnap.Lumisnap.desktop, whose Exec names /usr/bin/lumisnap). Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Auto-Scroll kann hier nicht scrollen: KWin lässt ein Programm das Mausrad nur drehen, wenn sein installierter Desktop-Eintrag danach fragt (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), und dieses Lumisnap hat keinen (das Paket installiert /usr/share/applications/io.lumisnap.Lumisnap.desktop, dessen Exec /usr/bin/lumisnap nennt). Schalten Sie Auto-Scroll aus und scrollen Sie selbst: Jedes neue Bild wird aufgenommen, sobald es erscheint.</translation>
    </message>
</context>
<context>
    <name>lumisnap::KWinScreenShot</name>
    <message>
        <source>KWin lets a program take screenshots only when its installed desktop entry asks for it, and this Lumisnap has none (the package installs /usr/share/applications/io.lumisnap.Lumisnap.desktop, whose Exec names /usr/bin/lumisnap). Install Lumisnap from its package, or install the Debian package xdg-desktop-portal-kde, then log out and back in.</source>
        <translation>KWin erlaubt einem Programm Bildschirmfotos nur, wenn sein installierter Desktop-Eintrag danach fragt, und dieses Lumisnap hat keinen (das Paket installiert /usr/share/applications/io.lumisnap.Lumisnap.desktop, dessen Exec /usr/bin/lumisnap nennt). Installieren Sie Lumisnap aus seinem Paket oder installieren Sie das Debian-Paket xdg-desktop-portal-kde, und melden Sie sich dann ab und wieder an.</translation>
    </message>
</context>
<context>
    <name>lumisnap::NoTrayNotice</name>
    <message>
        <source>Lumisnap is running without a tray icon</source>
        <translation>Lumisnap läuft ohne Symbol in der Systemleiste</translation>
    </message>
    <message>
        <source>This desktop has no tray to show Lumisnap&apos;s icon and menu in. Capture from the command line instead: bind &quot;lumisnap area&quot; to a keyboard shortcut in your desktop&apos;s keyboard settings (&quot;lumisnap --help&quot; lists the other commands). On GNOME, the AppIndicator extension adds a tray: install the package gnome-shell-extension-appindicator, then turn the extension on in Extensions and log in again.</source>
        <translation>Dieser Desktop hat keine Systemleiste, in der Lumisnap sein Symbol und Menü zeigen könnte. Nehmen Sie stattdessen über die Befehlszeile auf: Legen Sie „lumisnap area“ in den Tastatureinstellungen Ihres Desktops auf ein Tastenkürzel („lumisnap --help“ nennt die anderen Befehle). Unter GNOME fügt die Erweiterung AppIndicator eine Systemleiste hinzu: Installieren Sie das Paket gnome-shell-extension-appindicator, schalten Sie die Erweiterung in „Erweiterungen“ ein und melden Sie sich neu an.</translation>
    </message>
</context>
<context>
    <name>lumisnap::OutputFile</name>
    <message>
        <source>%1 is a symbolic link of another user in %2, a folder that everyone may write to; it is not followed</source>
        <translation>%1 ist ein symbolischer Link eines anderen Benutzers in %2, einem Ordner, in den alle schreiben dürfen; ihm wird nicht gefolgt</translation>
    </message>
    <message>
        <source>standard output is closed</source>
        <translation>die Standardausgabe ist geschlossen</translation>
    </message>
    <message>
        <source>Cannot write into a socket</source>
        <translation>In einen Socket kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unknown image format “.%1”; the name must end in one of: %2</source>
        <translation>Unbekanntes Bildformat „.%1“; der Name muss auf eines davon enden: %2</translation>
    </message>
    <message>
        <source>Cannot write the image as %1: %2</source>
        <translation>Das Bild kann nicht als %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>lumisnap::PinnedShotPanel</name>
    <message>
        <source>Pinned Capture</source>
        <translation>Angeheftete Aufnahme</translation>
    </message>
</context>
<context>
    <name>lumisnap::PinnedShotView</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>lumisnap::Platform</name>
    <message>
        <source>Screen Recording access is required</source>
        <translation>Zugriff auf die Bildschirmaufnahme ist nötig</translation>
    </message>
    <message>
        <source>The X server does not let Lumisnap read the screen. It refuses this to untrusted clients, such as programs started over &quot;ssh -X&quot;. Connect with &quot;ssh -Y&quot; (trusted X11 forwarding) or start Lumisnap in the desktop session itself. No settings page changes this.</source>
        <translation>Der X-Server lässt Lumisnap den Bildschirm nicht lesen. Das verweigert er nicht vertrauenswürdigen Clients, etwa Programmen, die über „ssh -X“ gestartet wurden. Verbinden Sie sich mit „ssh -Y“ (vertrauenswürdige X11-Weiterleitung) oder starten Sie Lumisnap in der Desktop-Sitzung selbst. Keine Einstellungsseite ändert das.</translation>
    </message>
</context>
<context>
    <name>lumisnap::RemoteDesktopPortal</name>
    <message>
        <source>The desktop offers no remote desktop service (xdg-desktop-portal).</source>
        <translation>Der Desktop bietet keinen Fernsteuerungsdienst (xdg-desktop-portal).</translation>
    </message>
    <message>
        <source>Lumisnap was not allowed to use the pointer, so it cannot turn the wheel.</source>
        <translation>Lumisnap durfte den Mauszeiger nicht verwenden und kann daher das Mausrad nicht drehen.</translation>
    </message>
    <message>
        <source>The desktop allowed remote control without the pointer.</source>
        <translation>Der Desktop hat die Fernsteuerung ohne den Mauszeiger erlaubt.</translation>
    </message>
    <message>
        <source>The desktop&apos;s remote desktop service did not answer in time.</source>
        <translation>Der Fernsteuerungsdienst des Desktops hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The desktop&apos;s remote desktop service failed.</source>
        <translation>Der Fernsteuerungsdienst des Desktops ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The desktop has ended Lumisnap&apos;s use of the pointer.</source>
        <translation>Der Desktop hat Lumisnaps Zugriff auf den Mauszeiger beendet.</translation>
    </message>
</context>
<context>
    <name>lumisnap::RemoteDesktopPoster</name>
    <message>
        <source>The pointer cannot be placed on a desktop with several screens.</source>
        <translation>Auf einem Desktop mit mehreren Bildschirmen lässt sich der Mauszeiger nicht platzieren.</translation>
    </message>
    <message>
        <source>Auto-Scroll turns the wheel through the desktop&apos;s remote desktop service, which asks first: in its dialog, turn on &quot;Allow remote interaction&quot; and choose Share, and the capture starts. Or turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Auto-Scroll dreht das Mausrad über den Fernsteuerungsdienst des Desktops, der zuerst fragt: Schalten Sie in seinem Dialog „Allow remote interaction“ ein und wählen Sie „Share“, dann beginnt die Aufnahme. Oder schalten Sie Auto-Scroll aus und scrollen Sie selbst: Jedes neue Bild wird aufgenommen, sobald es erscheint.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScreenAccess</name>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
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
        <translation>Der Compositor hat den Bildschirm nicht rechtzeitig kopiert.</translation>
    </message>
    <message>
        <source>The compositor could not copy the screen.</source>
        <translation>Der Compositor konnte den Bildschirm nicht kopieren.</translation>
    </message>
    <message>
        <source>The compositor copied the screen in a pixel format Lumisnap does not read.</source>
        <translation>Der Compositor hat den Bildschirm in einem Pixelformat kopiert, das Lumisnap nicht liest.</translation>
    </message>
    <message>
        <source>Lumisnap does not copy rotated or flipped screens straight from the compositor.</source>
        <translation>Gedrehte oder gespiegelte Bildschirme kopiert Lumisnap nicht direkt vom Compositor.</translation>
    </message>
    <message>
        <source>The area lies on no screen.</source>
        <translation>Der Bereich liegt auf keinem Bildschirm.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollDriverError</name>
    <message>
        <source>Allow Lumisnap in System Settings → Privacy &amp; Security → Accessibility, then try again. You can also turn off Auto-Scroll.</source>
        <translation>Erlauben Sie Lumisnap in Systemeinstellungen → Datenschutz &amp; Sicherheit → Bedienungshilfen und versuchen Sie es erneut. Sie können Auto-Scroll auch ausschalten.</translation>
    </message>
    <message>
        <source>Select scrolling content inside an app window, then start a new capture.</source>
        <translation>Wählen Sie scrollenden Inhalt in einem Programmfenster aus und starten Sie dann eine neue Aufnahme.</translation>
    </message>
    <message>
        <source>Capture paused because the selected window moved, closed, or was covered. Bring it back before resuming.</source>
        <translation>Aufnahme angehalten, weil das ausgewählte Fenster verschoben, geschlossen oder verdeckt wurde. Holen Sie es zurück, bevor Sie fortsetzen.</translation>
    </message>
    <message>
        <source>Auto-Scroll could not send a scroll event. Turn off Auto-Scroll to scroll manually.</source>
        <translation>Auto-Scroll konnte kein Scroll-Ereignis senden. Schalten Sie Auto-Scroll aus, um selbst zu scrollen.</translation>
    </message>
    <message>
        <source>One scroll step moves this content further than the selected area can follow. Select a taller area, or turn off Auto-Scroll and scroll slowly yourself.</source>
        <translation>Ein Scroll-Schritt bewegt diesen Inhalt weiter, als der ausgewählte Bereich folgen kann. Wählen Sie einen höheren Bereich oder schalten Sie Auto-Scroll aus und scrollen Sie langsam selbst.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureControls</name>
    <message>
        <source>Scrolling Capture</source>
        <translation>Scroll-Aufnahme</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>Auto-Scroll</translation>
    </message>
    <message>
        <source>Move the page automatically. Turn off to scroll yourself while Lumisnap captures continuously.</source>
        <translation>Die Seite automatisch bewegen. Ausschalten, um selbst zu scrollen, während Lumisnap laufend aufnimmt.</translation>
    </message>
    <message>
        <source>Open Accessibility Settings</source>
        <translation>Bedienungshilfen öffnen</translation>
    </message>
    <message>
        <source>Keep fixed headers outside the selection. Keep the window in place.</source>
        <translation>Feste Kopfzeilen außerhalb der Auswahl lassen. Das Fenster nicht bewegen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message numerus="yes">
        <source>%n px captured</source>
        <translation>
            <numerusform>%n px aufgenommen</numerusform>
            <numerusform>%n px aufgenommen</numerusform>
        </translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Start Capture</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureError</name>
    <message>
        <source>The capture area changed size. Keep the window and display in place.</source>
        <translation>Der Aufnahmebereich hat seine Größe geändert. Lassen Sie Fenster und Bildschirm, wie sie sind.</translation>
    </message>
    <message>
        <source>Could not align this section. Scroll back a little and retry. Keep fixed headers and sidebars outside the capture area.</source>
        <translation>Dieser Abschnitt ließ sich nicht anfügen. Scrollen Sie etwas zurück und versuchen Sie es erneut. Lassen Sie feste Kopfzeilen und Seitenleisten außerhalb des Aufnahmebereichs.</translation>
    </message>
    <message>
        <source>This capture has reached its image memory limit. Finish it and start another capture.</source>
        <translation>Diese Aufnahme hat ihre Speichergrenze für Bilder erreicht. Schließen Sie sie ab und starten Sie eine neue Aufnahme.</translation>
    </message>
    <message>
        <source>The selected area could not be captured.</source>
        <translation>Der ausgewählte Bereich konnte nicht aufgenommen werden.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureModel</name>
    <message>
        <source>Ready to capture. Auto-Scroll will move the page for you.</source>
        <translation>Bereit zur Aufnahme. Auto-Scroll bewegt die Seite für Sie.</translation>
    </message>
    <message>
        <source>Scrolling and capturing… You can pause or finish at any time.</source>
        <translation>Scrollen und aufnehmen… Sie können jederzeit anhalten oder abschließen.</translation>
    </message>
    <message>
        <source>Scroll down slowly. New content is captured automatically.</source>
        <translation>Scrollen Sie langsam nach unten. Neuer Inhalt wird automatisch aufgenommen.</translation>
    </message>
    <message>
        <source>Pausing after the current section…</source>
        <translation>Anhalten nach dem aktuellen Abschnitt…</translation>
    </message>
    <message>
        <source>Paused. Resume to continue, or Done to keep this capture.</source>
        <translation>Angehalten. „Fortsetzen“ nimmt weiter auf, „Fertig“ behält diese Aufnahme.</translation>
    </message>
    <message>
        <source>Finishing the current section…</source>
        <translation>Der aktuelle Abschnitt wird abgeschlossen…</translation>
    </message>
    <message>
        <source>Creating your screenshot…</source>
        <translation>Ihr Bildschirmfoto wird erstellt…</translation>
    </message>
    <message>
        <source>No more movement detected. Click Done, or Resume if more content loads.</source>
        <translation>Keine Bewegung mehr erkannt. Klicken Sie auf „Fertig“ oder auf „Fortsetzen“, wenn weiterer Inhalt lädt.</translation>
    </message>
    <message>
        <source>The page did not move. Turn off Auto-Scroll to scroll manually, or choose a different area.</source>
        <translation>Die Seite hat sich nicht bewegt. Schalten Sie Auto-Scroll aus, um selbst zu scrollen, oder wählen Sie einen anderen Bereich.</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingCaptureWindowController</name>
    <message>
        <source>Scrolling Capture</source>
        <translation>Scroll-Aufnahme</translation>
    </message>
</context>
<context>
    <name>lumisnap::ScrollingPreviewView</name>
    <message>
        <source>Live preview of captured content</source>
        <translation>Live-Vorschau des aufgenommenen Inhalts</translation>
    </message>
</context>
<context>
    <name>lumisnap::SessionPlatform</name>
    <message>
        <source>Lumisnap shows its windows through Xwayland, and no X display is reachable (%1). Enable Xwayland in the compositor, or install the Debian package xwayland.</source>
        <translation>Lumisnap zeigt seine Fenster über Xwayland, und kein X-Display ist erreichbar (%1). Schalten Sie Xwayland im Compositor ein oder installieren Sie das Debian-Paket xwayland.</translation>
    </message>
</context>
<context>
    <name>lumisnap::SettingsWindow</name>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Erlaubt</translation>
    </message>
    <message>
        <source>Needs access</source>
        <translation>Zugriff nötig</translation>
    </message>
    <message>
        <source>Lumisnap, Menu bar screenshot utility</source>
        <translation>Lumisnap, Bildschirmfoto-Werkzeug in der Menüleiste</translation>
    </message>
    <message>
        <source>Menu bar screenshot utility</source>
        <translation>Bildschirmfoto-Werkzeug in der Menüleiste</translation>
    </message>
    <message>
        <source>Lumisnap Settings</source>
        <translation>Lumisnap-Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Autosave</source>
        <translation>Automatisch speichern</translation>
    </message>
    <message>
        <source>Save location</source>
        <translation>Speicherort</translation>
    </message>
    <message>
        <source>Screen Recording</source>
        <translation>Bildschirmaufnahme</translation>
    </message>
    <message>
        <source>Recheck</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Request Access</source>
        <translation>Zugriff anfordern</translation>
    </message>
    <message>
        <source>System Settings</source>
        <translation>Systemeinstellungen</translation>
    </message>
    <message>
        <source>Restart Lumisnap</source>
        <translation>Lumisnap neu starten</translation>
    </message>
</context>
<context>
    <name>lumisnap::ShmSegment</name>
    <message>
        <source>shmget failed: %1</source>
        <translation>shmget fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>shmat failed: %1</source>
        <translation>shmat fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>lumisnap::StrokeWidth</name>
    <message>
        <source>Thin</source>
        <translation>Dünn</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Thick</source>
        <translation>Dick</translation>
    </message>
</context>
<context>
    <name>lumisnap::ToolPresentation</name>
    <message>
        <source>Arrow</source>
        <translation>Pfeil</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Highlighter</source>
        <translation>Textmarker</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>Nummern</translation>
    </message>
    <message>
        <source>Pixelate</source>
        <translation>Verpixeln</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>Click to place the next number.</source>
        <translation>Klicken Sie, um die nächste Nummer zu setzen.</translation>
    </message>
    <message>
        <source>Drag from the arrow&apos;s tail to where it should point.</source>
        <translation>Ziehen Sie vom Ende des Pfeils dorthin, wohin er zeigen soll.</translation>
    </message>
    <message>
        <source>Drag to draw a straight line.</source>
        <translation>Ziehen Sie, um eine gerade Linie zu zeichnen.</translation>
    </message>
    <message>
        <source>Drag to outline a rectangle.</source>
        <translation>Ziehen Sie, um ein Rechteck zu umreißen.</translation>
    </message>
    <message>
        <source>Drag to outline an ellipse.</source>
        <translation>Ziehen Sie, um eine Ellipse zu umreißen.</translation>
    </message>
    <message>
        <source>Drag across the content you want to highlight.</source>
        <translation>Ziehen Sie über den Inhalt, den Sie hervorheben möchten.</translation>
    </message>
    <message>
        <source>Click where you want text, then type.</source>
        <translation>Klicken Sie, wo Text stehen soll, und tippen Sie dann.</translation>
    </message>
    <message>
        <source>Click to place number %1.</source>
        <translation>Klicken Sie, um Nummer %1 zu setzen.</translation>
    </message>
    <message>
        <source>Drag across an area to pixelate it.</source>
        <translation>Ziehen Sie über einen Bereich, um ihn zu verpixeln.</translation>
    </message>
    <message>
        <source>Drag across an area to blur it.</source>
        <translation>Ziehen Sie über einen Bereich, um ihn weichzuzeichnen.</translation>
    </message>
    <message>
        <source>%1 needs an area. Click and drag across the screenshot.</source>
        <translation>%1 braucht einen Bereich. Klicken und ziehen Sie über das Bildschirmfoto.</translation>
    </message>
</context>
<context>
    <name>lumisnap::TrayLayout</name>
    <message numerus="yes">
        <source>Autosaves to Downloads in %ns</source>
        <translation>
            <numerusform>Speichert in %n s unter Downloads</numerusform>
            <numerusform>Speichert in %n s unter Downloads</numerusform>
        </translation>
    </message>
    <message>
        <source>Autosave paused because the tray was moved</source>
        <translation>Automatisches Speichern angehalten, weil die Ablage verschoben wurde</translation>
    </message>
    <message>
        <source>Autosave paused while editing</source>
        <translation>Automatisches Speichern während der Bearbeitung angehalten</translation>
    </message>
    <message>
        <source>Save failed. Use Save to retry.</source>
        <translation>Speichern fehlgeschlagen. „Speichern“ versucht es erneut.</translation>
    </message>
    <message>
        <source>Unsaved edits</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>Saved to Downloads</source>
        <translation>In Downloads gespeichert</translation>
    </message>
</context>
<context>
    <name>lumisnap::TrayMenu</name>
    <message>
        <source>%1 is not available on this desktop</source>
        <translation>„%1“ ist auf diesem Desktop nicht verfügbar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capture Area</source>
        <translation>Bereich aufnehmen</translation>
    </message>
    <message>
        <source>Capture Window</source>
        <translation>Fenster aufnehmen</translation>
    </message>
    <message>
        <source>Capture Full Screen</source>
        <translation>Ganzen Bildschirm aufnehmen</translation>
    </message>
    <message>
        <source>Capture Scrolling Area</source>
        <translation>Scrollbereich aufnehmen</translation>
    </message>
    <message>
        <source>Open Recent Captures</source>
        <translation>Letzte Aufnahmen öffnen</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit Lumisnap</source>
        <translation>Lumisnap beenden</translation>
    </message>
</context>
<context>
    <name>lumisnap::VirtualPointer</name>
    <message>
        <source>The connection to the compositor was lost while Lumisnap scrolled.</source>
        <translation>Die Verbindung zum Compositor ging verloren, während Lumisnap scrollte.</translation>
    </message>
    <message>
        <source>Lumisnap cannot scroll there: the point is on no screen.</source>
        <translation>Lumisnap kann dort nicht scrollen: Der Punkt liegt auf keinem Bildschirm.</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: the compositor does not offer the virtual pointer (zwlr_virtual_pointer_manager_v1) through which Lumisnap turns the wheel. Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Auto-Scroll kann hier nicht scrollen: Der Compositor bietet den virtuellen Zeiger (zwlr_virtual_pointer_manager_v1) nicht an, über den Lumisnap das Mausrad dreht. Schalten Sie Auto-Scroll aus und scrollen Sie selbst: Jedes neue Bild wird aufgenommen, sobald es erscheint.</translation>
    </message>
</context>
<context>
    <name>lumisnap::WaylandPlatform</name>
    <message>
        <source>Capture Window does not work on Wayland desktops yet: the desktop does not tell Lumisnap where the windows of other programs are. Use Capture Area around the window instead.</source>
        <translation>„Fenster aufnehmen“ funktioniert auf Wayland-Desktops noch nicht: Der Desktop sagt Lumisnap nicht, wo die Fenster anderer Programme sind. Verwenden Sie stattdessen „Bereich aufnehmen“ um das Fenster.</translation>
    </message>
    <message>
        <source>Screen Recording access is required</source>
        <translation>Zugriff auf die Bildschirmaufnahme ist nötig</translation>
    </message>
    <message>
        <source> and pipewire (which it needs running)</source>
        <translation> und pipewire (das dafür laufen muss)</translation>
    </message>
    <message>
        <source>On Wayland, Lumisnap takes screenshots through the desktop&apos;s screenshot portal, and none answers in this session. Install the Debian package %1%2, then log out and back in. No settings page changes this.</source>
        <translation>Unter Wayland nimmt Lumisnap Bildschirmfotos über das Screenshot-Portal des Desktops auf, und in dieser Sitzung antwortet keines. Installieren Sie das Debian-Paket %1%2, melden Sie sich dann ab und wieder an. Keine Einstellungsseite ändert das.</translation>
    </message>
    <message>
        <source>GNOME was asked &quot;Allow Applications to Take Screenshots?&quot; and the answer was Deny. GNOME remembers it for every program outside a Flatpak sandbox, and GNOME Settings has no switch for it. To be asked again, forget the answer from a terminal:

gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore --method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot &apos;&apos;

then capture again and choose Allow.</source>
        <translation>GNOME hat gefragt, ob Anwendungen Bildschirmfotos aufnehmen dürfen („Allow Applications to Take Screenshots?“), und die Antwort war „Ablehnen“. GNOME merkt sich das für jedes Programm außerhalb einer Flatpak-Sandbox, und die GNOME-Einstellungen haben keinen Schalter dafür. Um erneut gefragt zu werden, vergessen Sie die Antwort in einem Terminal:

gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore --method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot &apos;&apos;

Nehmen Sie dann erneut auf und wählen Sie „Erlauben“.</translation>
    </message>
    <message>
        <source>The desktop&apos;s screenshot portal refused or failed to take the screenshot. Where the desktop asked, capture again and choose Allow; otherwise the portal&apos;s messages in the session&apos;s log (journalctl --user) say why. No settings page changes this.</source>
        <translation>Das Screenshot-Portal des Desktops hat das Bildschirmfoto verweigert oder ist dabei gescheitert. Wo der Desktop gefragt hat, nehmen Sie erneut auf und wählen Sie „Erlauben“; sonst sagen die Meldungen des Portals im Protokoll der Sitzung (journalctl --user), warum. Keine Einstellungsseite ändert das.</translation>
    </message>
    <message>
        <source>On Wayland, a window is captured from a picture of the desktop.</source>
        <translation>Unter Wayland wird ein Fenster aus einem Bild des Desktops aufgenommen.</translation>
    </message>
    <message>
        <source>This desktop does not show Lumisnap its windows: Capture Window opens the desktop&apos;s own screenshot dialog. Choose the window there, then take the screenshot.</source>
        <translation>Dieser Desktop zeigt Lumisnap seine Fenster nicht: „Fenster aufnehmen“ öffnet den Bildschirmfoto-Dialog des Desktops. Wählen Sie dort das Fenster und nehmen Sie dann das Bildschirmfoto auf.</translation>
    </message>
    <message>
        <source>Auto-Scroll cannot scroll here: this desktop offers Lumisnap no way to turn the wheel over other programs&apos; windows. Turn off Auto-Scroll and scroll yourself: every new frame is captured as it comes.</source>
        <translation>Auto-Scroll kann hier nicht scrollen: Dieser Desktop bietet Lumisnap keinen Weg, das Mausrad über den Fenstern anderer Programme zu drehen. Schalten Sie Auto-Scroll aus und scrollen Sie selbst: Jedes neue Bild wird aufgenommen, sobald es erscheint.</translation>
    </message>
    <message>
        <source>%1 Turn off Auto-Scroll and scroll yourself, or start a new capture to be asked again.</source>
        <translation>%1 Schalten Sie Auto-Scroll aus und scrollen Sie selbst, oder beginnen Sie eine neue Aufnahme, um erneut gefragt zu werden.</translation>
    </message>
    <message>
        <source>This desktop does not tell Lumisnap where the windows of other programs are: if the window moves or is covered, the capture notices only when the frames stop lining up.</source>
        <translation>Dieser Desktop teilt Lumisnap nicht mit, wo die Fenster anderer Programme sind: Wird das Fenster verschoben oder verdeckt, bemerkt die Aufnahme es erst, wenn die Bilder nicht mehr zueinander passen.</translation>
    </message>
</context>
<context>
    <name>lumisnap::WaylandSession</name>
    <message>
        <source>the xdg-desktop-portal backend of your desktop</source>
        <translation>das xdg-desktop-portal-Backend Ihres Desktops</translation>
    </message>
</context>
<context>
    <name>lumisnap::WindowList</name>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
</context>
<context>
    <name>lumisnap::WindowSelectionView</name>
    <message>
        <source>Lumisnap window selection</source>
        <translation>Lumisnap-Fensterauswahl</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Capture</name>
    <message>
        <source>Unsupported screen format: depth %1; only 24-bit and 32-bit TrueColor screens with 32 bits per pixel can be captured</source>
        <translation>Nicht unterstütztes Bildschirmformat: Tiefe %1; nur TrueColor-Bildschirme mit 24 oder 32 Bit Tiefe und 32 Bit je Pixel können aufgenommen werden</translation>
    </message>
    <message>
        <source>Cannot make a %1x%2 image</source>
        <translation>Ein Bild von %1x%2 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>The X server sent a short image</source>
        <translation>Der X-Server hat ein unvollständiges Bild gesendet</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Connection</name>
    <message>
        <source>Cannot open display: DISPLAY is not set</source>
        <translation>Display kann nicht geöffnet werden: DISPLAY ist nicht gesetzt</translation>
    </message>
    <message>
        <source>Cannot open display %1</source>
        <translation>Display %1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Display %1 has no screen %2</source>
        <translation>Display %1 hat keinen Bildschirm %2</translation>
    </message>
    <message>
        <source>The connection to display %1 was lost</source>
        <translation>Die Verbindung zu Display %1 ist abgebrochen</translation>
    </message>
    <message>
        <source>X request %1 failed</source>
        <translation>X-Anfrage %1 ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>X request %1 failed with error %2</source>
        <translation>X-Anfrage %1 ist mit Fehler %2 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>lumisnap::X11Input</name>
    <message>
        <source>The X server has no XTEST extension</source>
        <translation>Der X-Server hat keine XTEST-Erweiterung</translation>
    </message>
</context>
</TS>
