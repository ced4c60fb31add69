/*
 * Builds the library's message dialog at run time and adds dialog and text-measuring helpers.
 * MsgDlgMetrics measures the dialog font and the primary screen. MsgDlgLayout turns message lines
 * and button captions into a form size and rectangles using only those metrics, so it can also run
 * on made-up measures. Execute builds a QDialog from the layout, plays the chosen sound, runs it
 * modally and returns the pressed button's index. The question and error boxes go through MsgBox
 * of the message seam, and ShowInfoBox uses the dialog only while the widget seam is in use.
 */
#include "uVxMsgDlg.h"

#include "uVXColors.h"
#include "uVXGifWavctrl.h"
#include "uWidgetMsgSeam.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// The size of a new dialog before the message and the buttons size it.
constexpr int kFormWidth = 320;
constexpr int kFormHeight = 240;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonStep = 85;
constexpr int kIconSize = 32;

QString Caption(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

TMsgIcon SeamIcon(TDefaultIcons icon)
{
    switch (icon) {
    case icWarning: return TMsgIcon::Warning;
    case icError: return TMsgIcon::Error;
    case icInformation: return TMsgIcon::Information;
    case icConfirmation: return TMsgIcon::Question;
    case icNone: break;
    }
    return TMsgIcon::None;
}

// icNone falls to the default here, but it never gets an image, because MsgDlgMetrics leaves its
// icon size empty.
QStyle::StandardPixmap IconPixmap(TDefaultIcons icon)
{
    switch (icon) {
    case icWarning: return QStyle::SP_MessageBoxWarning;
    case icError: return QStyle::SP_MessageBoxCritical;
    case icConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// The program's own dialogs show only while the message seam is the widget seam; a test's
// scripted seam gets the box instead.
bool WidgetSeamInUse()
{
    return dynamic_cast<TWidgetMsgSeam*>(&MsgSeam()) != nullptr;
}
} // namespace

TMsgDlgLayout MsgDlgLayout(const QStringList& message, const QStringList& buttons, const TMsgDlgMetrics& metrics)
{
    TMsgDlgLayout l;
    int formWidth = kFormWidth;
    int formHeight = kFormHeight;
    int labelLeft = 8;
    int imageHeight = 0;
    if (!metrics.iconSize.isEmpty()) {
        l.imageRect = QRect(QPoint(10, 10), metrics.iconSize);
        labelLeft = l.imageRect.left() + metrics.iconSize.width() + 10;
        imageHeight = metrics.iconSize.height();
    }
    l.text = message.join(u'\n');

    int widest = 0;
    for (const QString& line : message)
        widest = std::max(widest, metrics.textWidth(line));
    // With no lines the form keeps the default width, and textHeight 0 keeps the default height.
    if (!message.isEmpty())
        formWidth = widest + labelLeft + 18;

    int labelWidth = widest;
    int textHeight = 0;
    const int limit = metrics.screenWidth * 60 / 100;
    // Wrapping narrows the label by the excess: a widest line of 900 with labelLeft 8 gives
    // formWidth 926 against a limit of 614, so the label width is 588.
    if (formWidth > limit) {
        // Too wide for the screen: the text wraps in the room that is left.
        l.wordWrap = true;
        labelWidth = widest - (formWidth - limit);
        textHeight = metrics.wrappedHeight(l.text, labelWidth);
        formWidth = limit;
    } else {
        textHeight = int(message.size()) * metrics.lineHeight;
    }
    if (textHeight > 0)
        formHeight = std::max(textHeight, imageHeight) + 40;
    l.labelRect = QRect(labelLeft, 8, labelWidth, textHeight);

    QStringList captions = buttons;
    // Only trailing empty captions are dropped; an empty caption before a non-empty one keeps its
    // button. If none remain, a single default caption is used.
    while (!captions.isEmpty() && captions.last().isEmpty())
        captions.removeLast();
    if (captions.isEmpty())
        captions << QStringLiteral("确定");
    l.buttonCaptions = captions;
    for (int i = 0; i < captions.size(); ++i)
        l.buttonRects << QRect(8 + i * kButtonStep, formHeight, kButtonWidth, kButtonHeight);

    formHeight += 60;
    const int total = 8 + int(captions.size()) * kButtonStep + 8;
    // A form narrower than the button row is widened to it; a wider one centres the row.
    if (formWidth < total) {
        formWidth = total;
    } else {
        const int shift = (formWidth - total) / 2;
        for (QRect& r : l.buttonRects)
            r.translate(shift, 0);
    }
    l.formSize = QSize(formWidth, formHeight);
    return l;
}

TMsgDlgMetrics MsgDlgMetrics(const QFont& font, TDefaultIcons icon)
{
    const QFontMetrics fm(font);
    TMsgDlgMetrics m;
    m.textWidth = [fm](const QString& text) { return fm.horizontalAdvance(text); };
    m.lineHeight = fm.height();
    m.wrappedHeight = [fm](const QString& text, int width) {
        // The 1 << 20 pixel height leaves room for any wrapped text, and the width is at least 1,
        // so the rectangle is never empty.
        return fm.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
    };
    if (icon != icNone)
        m.iconSize = QSize(kIconSize, kIconSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    m.screenWidth = screen ? screen->geometry().width() : 1024;
    return m;
}

TVXMsgdlg::TVXMsgdlg(QObject* parent)
    : QObject(parent)
    , Font(QStringLiteral("宋体"), 9)
{
}

int TVXMsgdlg::Execute()
{
    // Each dialog starts without an answer: closing it without a button answers Cancelled,
    // never the button of an earlier dialog.
    m_result = Cancelled;
    const TMsgDlgLayout l = MsgDlgLayout(Message, Buttons, MsgDlgMetrics(Font, Icon));

    QDialog form(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // m_form points at the stack dialog only while exec runs and is cleared before return. The
    // labels and buttons are children of form and are destroyed with it.
    m_form = &form;
    form.setFont(Font);
    form.setWindowTitle(Title);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, clBtnFace);
    form.setPalette(pal);
    form.setAutoFillBackground(true);

    if (!l.imageRect.isEmpty()) {
        auto* image = new QLabel(&form);
        image->setObjectName(QStringLiteral("image"));
        image->setPixmap(form.style()->standardIcon(IconPixmap(Icon)).pixmap(l.imageRect.size()));
        image->setGeometry(l.imageRect);
    }
    auto* label = new QLabel(l.text, &form);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(l.wordWrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(l.labelRect);

    QList<QPushButton*> buttons;
    for (int i = 0; i < l.buttonCaptions.size(); ++i) {
        auto* b = new QPushButton(l.buttonCaptions[i], &form);
        b->setObjectName(QStringLiteral("btn%1").arg(i));
        b->setGeometry(l.buttonRects[i]);
        b->setAutoDefault(true);
        // Each button stores its own index. Capturing form by reference holds because form is also
        // the connection's context, so the connection ends with it.
        connect(b, &QPushButton::clicked, &form, [this, i, &form] {
            m_result = i;
            form.accept();
        });
        buttons << b;
    }
    form.setFixedSize(l.formSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->geometry().center() - QPoint(l.formSize.width() / 2, l.formSize.height() / 2));
    // A Default outside the buttons, such as -1, or 2 with two buttons, leaves no button marked
    // default.
    if (Default >= 0 && Default < buttons.size()) {
        buttons[Default]->setDefault(true);
        buttons[Default]->setFocus();
    }
    switch (WAV) {
    case wavAsterisk: WaveOutput().PlaySystemSound(TSystemSound::Asterisk); break;
    case wavExclamation: WaveOutput().PlaySystemSound(TSystemSound::Exclamation); break;
    case wavQuestion: WaveOutput().PlaySystemSound(TSystemSound::Question); break;
    case wavDefault: WaveOutput().PlaySystemSound(TSystemSound::Default); break;
    case wavCustom: break;
    }
    form.exec();
    m_form = nullptr;
    return m_result;
}

TMsgButton TVXMsgdlg::AskOkCancel(const QString& text, const QString& title, int type)
{
    // type only picks the default button; mbCancel is passed last for both types.
    if (type != 1 && type != 2)
        return mbNone;
    return MsgBox(text, Caption(title), TMsgIcon::Question, mbOk | mbCancel, type == 1 ? mbOk : mbCancel, mbCancel);
}

TMsgButton TVXMsgdlg::AskYesNo(const QString& text, const QString& title, int type)
{
    if (type != 1 && type != 2)
        return mbNone;
    return MsgBox(text, Caption(title), TMsgIcon::Question, mbYes | mbNo, type == 1 ? mbYes : mbNo, mbNo);
}

TMsgButton TVXMsgdlg::ShowErrorBox(const QString& text, const QString& title)
{
    return MsgBox(text, Caption(title), TMsgIcon::Error, mbOk, mbOk, mbOk);
}

void ShowInfoBox(TDefaultIcons icon, const QString& title, const QString& text)
{
    // Under any other seam the message goes through MsgBox, so a scripted seam receives it instead
    // of a real dialog.
    if (!WidgetSeamInUse()) {
        MsgBox(text, title, SeamIcon(icon), mbOk, mbOk, mbOk);
        return;
    }
    TVXMsgdlg dlg;
    dlg.Buttons = QStringList{QStringLiteral("确定")};
    // CRLF becomes LF before the split, so "a\r\nb" gives the lines "a" and "b" with no carriage
    // return left in the measured widths.
    dlg.Message = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    dlg.Title = title;
    dlg.Icon = icon;
    dlg.WAV = wavDefault;
    dlg.Execute();
}

bool ConfirmBox(const QString& title, const QString& text, int type)
{
    TVXMsgdlg dlg;
    // An invalid type answers mbNone, which counts as false.
    return dlg.AskOkCancel(text, title, type) == mbOk;
}

// Sums single-character advances, so kerning between neighbours is not counted. A high surrogate
// followed by a low one is measured as one character; an unpaired surrogate is measured alone.
int TextWidthDBCS(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            width += metrics.horizontalAdvance(text.mid(i, 2));
            ++i;
        } else {
            width += metrics.horizontalAdvance(text.at(i));
        }
    }
    return width;
}

QFontMetrics GetFontMetrics(const QFont& font)
{
    return QFontMetrics(font);
}

int FontLineHeight(const QFont& font)
{
    const int h = QFontMetrics(font).height();
    // Example: h 12 gives 13.5, rounded to 14; h 16 gives 18.
    return int(std::lround(h + h / 8.0));
}

int FontAveCharWidth(const QFont& font)
{
    return QFontMetrics(font).averageCharWidth();
}

void SwapWord(quint16& a, quint16& b)
{
    std::swap(a, b);
}

QEvent::Type TVXNotifyEvent::EventType()
{
    // The type is registered once, on the first call, so every TVXNotifyEvent shares it.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void NotifySiblings(QWidget* control, int message, qintptr value)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    // Each widget child gets its own event, sent synchronously, so control itself receives one
    // too. Non-widget children are skipped, and a control without a parent sends nothing.
    for (QObject* o : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            TVXNotifyEvent e(message, control, value);
            QCoreApplication::sendEvent(w, &e);
        }
    }
}
