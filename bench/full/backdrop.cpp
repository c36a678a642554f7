// Shows an image over the whole primary screen, frameless, as any other program's window would
// be, and creates READY_FILE once the image has been painted. Runs until it is terminated.
//   full_backdrop IMAGE READY_FILE

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Backdrop : public QWidget {
public:
    Backdrop(QImage image, QString readyFile)
        : QWidget(nullptr, Qt::FramelessWindowHint), m_image(std::move(image)),
          m_readyFile(std::move(readyFile))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(0, 0, m_image);
        if (!m_announced) {
            m_announced = true;
            // After this paint has reached the server.
            QTimer::singleShot(200, this, [this] {
                QFile ready(m_readyFile);
                ready.open(QIODevice::WriteOnly);
            });
        }
    }

private:
    QImage m_image;
    QString m_readyFile;
    bool m_announced = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: full_backdrop IMAGE READY_FILE\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "full_backdrop: cannot read %s\n", argv[1]);
        return 1;
    }
    Backdrop backdrop(image, QString::fromLocal8Bit(argv[2]));
    backdrop.setGeometry(app.primaryScreen()->geometry());
    backdrop.show();
    return app.exec();
}
