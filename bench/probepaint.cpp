// The plain-repaint probe: three bare precise timers at the reels' periods,
// each repainting a 95 x 85 image at a face's place on its tick, in an empty
// window of the game's size and title, with the toolkit's defaults. It is the
// floor for play with pictures that the game's cost is held against.
//
//   bench_probe [--as-written]
//
// The timers start a second after the window shows (the reference program
// that this copies starts them on a click, which a benchmark cannot give).
// --as-written connects each timer to its repaint as the reference program
// does, with Qt::UniqueConnection: Qt refuses a unique connection to a
// lambda ("unique connections require a pointer to member function"), so
// the timers tick and nothing is ever repainted. Measured that way, the
// probe is three bare timers, not a repaint.
#include "design.h"
#include "plainface.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstring>

namespace {

class Window : public QWidget
{
public:
    explicit Window(bool asWritten)
    {
        for (int i = 0; i < 3; ++i) {
            m_faces[size_t(i)] = new PlainFace(this);
            m_faces[size_t(i)]->setGeometry(PlainFace::place(i));
        }
        QTimer::singleShot(1000, this, [this, asWritten] { start(asWritten); });
    }

private:
    void start(bool asWritten)
    {
        for (int i = 0; i < 3; ++i) {
            QTimer &timer = m_timers[size_t(i)];
            PlainFace *face = m_faces[size_t(i)];
            timer.setTimerType(Qt::PreciseTimer);
            const auto repaint = [face] { face->next(); };
            if (asWritten)
                QObject::connect(&timer, &QTimer::timeout, this, repaint, Qt::UniqueConnection);
            else
                QObject::connect(&timer, &QTimer::timeout, this, repaint);
            timer.start(design::kPeriodsMs[size_t(i)]);
        }
    }

    std::array<QTimer, 3> m_timers;
    std::array<PlainFace *, 3> m_faces{};
};

} // namespace

int main(int argc, char **argv)
{
    const bool asWritten = argc > 1 && std::strcmp(argv[1], "--as-written") == 0;
    QApplication app(argc, argv);
    Window window(asWritten);
    window.setWindowTitle(QString::fromUtf8(design::kWindow.title));
    window.setFixedSize(design::clientSize());
    window.show();
    return QApplication::exec();
}
