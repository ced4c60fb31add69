#pragma once

// What the progress box of long work (TFrmShowProcMess, "FrmShowProcMess") showed while a
// routine under test ran: its text and its bar each time it was painted, which it is at every
// step. Watches every such box shown while the object lives.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QString>

#include <ostream>

class TProgressWatch : public QObject {
public:
    struct TShown {
        QString text;
        int percent;
        bool operator==(const TShown&) const = default;
    };

    TProgressWatch() { qApp->installEventFilter(this); }
    ~TProgressWatch() override { qApp->removeEventFilter(this); }

    // The box's states in the order shown, each once (a repaint of the same state is not
    // another step).
    QList<TShown> shown;

    // A progress box still on the screen.
    static bool BoxVisible()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (isBox(w) && w->isVisible())
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && isBox(watched)) {
            const auto* text = watched->findChild<QLabel*>(QStringLiteral("Lb"));
            const auto* bar = watched->findChild<QProgressBar*>(QStringLiteral("PB"));
            if (text && bar) {
                const TShown now{text->text(), bar->value()};
                if (shown.isEmpty() || !(shown.last() == now))
                    shown.append(now);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isBox(const QObject* o) { return o->isWidgetType() && o->objectName() == u"FrmShowProcMess"; }
};

inline void PrintTo(const TProgressWatch::TShown& s, std::ostream* os)
{
    *os << s.text.toStdString() << " " << s.percent;
}
