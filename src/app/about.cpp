/*
 * Paints the about box's picture in code and shows it in a borderless modal dialog. productPicture
 * draws a gradient, three book spines on a shelf, the program title and a subtitle onto a
 * fixed-size pixmap. The dialog sizes itself to that pixmap and lays a release-date label over it.
 * It centres itself on the primary screen each time it is shown. A left-button release on the
 * dialog, the picture or the label accepts it.
 */
#include "about.h"

#include "uBaseD.h"
#include "uPublic.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// The picture size also sets the label geometry and the dialog's fixed size.
const QSize kPictureSize(420, 260);

QPixmap productPicture()
{
    QPixmap pm(kPictureSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0.0, QColor(24, 58, 110));
    sky.setColorAt(1.0, QColor(12, 28, 56));
    p.fillRect(pm.rect(), sky);
    // Three books on a shelf.
    const QColor spines[3] = {QColor(101, 192, 183), QColor(232, 196, 110), QColor(214, 120, 96)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(spines[i]);
        // Spine i sits at x 40+26i with top 40+6i and height 96-6i, so every bottom lands at 136,
        // on the shelf drawn next. For i = 2: x 92, top 52, height 84, bottom 136.
        p.drawRoundedRect(QRectF(40 + i * 26, 40 + i * 6, 20, 96 - i * 6), 3, 3);
    }
    p.fillRect(QRectF(30, 136, 110, 4), QColor(200, 200, 200));
    QFont title = FormFont();
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title goes in the band from x 150 to 410, to the right of the books.
    p.drawText(QRect(150, 56, 260, 40), Qt::AlignLeft | Qt::AlignVCenter, kAppTitle);
    QFont line = FormFont();
    line.setPixelSize(13);
    p.setFont(line);
    p.setPen(QColor(200, 210, 225));
    p.drawText(QRect(150, 100, 260, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("图书 · 期刊 · 读者 · 借还"));
    return pm;
}
} // namespace

Taboutform::Taboutform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("aboutform"));
    setWindowTitle(QStringLiteral("关于本软件"));
    ApplyFormLook(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(productPicture());
    Image1->setGeometry(QRect(QPoint(0, 0), kPictureSize));
    // The labels cover the whole window, so their releases are filtered too, and a click anywhere
    // closes the box.
    Image1->installEventFilter(this);
    LbDate = new QLabel(QStringLiteral("2017-06-01"), Image1);
    LbDate->setObjectName(QStringLiteral("LbDate"));
    LbDate->setGeometry(150, 200, 200, 24);
    LbDate->installEventFilter(this);
    setFixedSize(kPictureSize);
}

void Taboutform::showEvent(QShowEvent* event)
{
    // The label colour is set again on each show, before the dialog is shown.
    QPalette pal = LbDate->palette();
    pal.setColor(QPalette::WindowText, QColor(101, 192, 183));
    LbDate->setPalette(pal);
    // primaryScreen() can be null, and the box is then left where Qt places it. The move puts the
    // dialog's centre on the centre of the available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void Taboutform::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

bool Taboutform::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Image1 || watched == LbDate) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* parent)
{
    // exec() blocks until the box is accepted or rejected. The stack object is then destroyed.
    Taboutform box(parent);
    box.exec();
}
