#pragma once

// The library's message dialog, built at run time from message lines and button captions,
// and the dialog helpers of the library (question and error boxes, the information box, text
// and font measures).

#include "uMsgSeam.h"

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The sound played when the dialog is shown.
enum TWAV { wavCustom, wavAsterisk, wavExclamation, wavQuestion, wavDefault };
enum TDefaultIcons { icWarning, icError, icInformation, icConfirmation, icNone };

// What the layout measures with: widths and heights of texts in the dialog font.
struct TMsgDlgMetrics {
    std::function<int(const QString& text)> textWidth;
    int lineHeight = 0;                                                 // height of "W"
    std::function<int(const QString& text, int width)> wrappedHeight;  // word-wrapped height
    QSize iconSize;                                                     // empty: no icon
    int screenWidth = 0;
};

// Where everything of the dialog goes (client coordinates).
struct TMsgDlgLayout {
    QSize formSize;
    QRect imageRect;          // empty without icon
    QRect labelRect;
    bool wordWrap = false;
    QString text;             // the message lines joined
    QStringList buttonCaptions;
    QList<QRect> buttonRects;
};

// The dialog's layout for the message lines and button captions.
TMsgDlgLayout MsgDlgLayout(const QStringList& message, const QStringList& buttons, const TMsgDlgMetrics& metrics);
// The metrics of a font on this screen, with the icon size for the icon (none for icNone).
TMsgDlgMetrics MsgDlgMetrics(const QFont& font, TDefaultIcons icon);

class TVXMsgdlg : public QObject {
    Q_OBJECT
public:
    // The result of a dialog closed without a button (Esc or the close box).
    static constexpr int Cancelled = -1;

    explicit TVXMsgdlg(QObject* parent = nullptr);

    QStringList Buttons;
    QStringList Message;
    QString Title;
    TWAV WAV = wavCustom;
    QFont Font;
    TDefaultIcons Icon = icNone;
    // The button that has the focus when the dialog shows.
    int Default = 0;

    // The index of the last pressed button (0 before the first dialog), Cancelled when the last
    // dialog was closed without one.
    int Result() const { return m_result; }
    // The dialog while it is shown.
    QDialog* Form() const { return m_form; }

    // Builds, shows and frees the dialog; the index of the pressed button.
    int Execute();

    // Questions and the error box of the message seam. The caption is the title, or the
    // application's title when it is empty. type 1: OK/Cancel with OK the default; type 2:
    // Cancel the default; another type shows nothing and answers mbNone.
    TMsgButton AskOkCancel(const QString& text, const QString& title, int type);
    TMsgButton AskYesNo(const QString& text, const QString& title, int type);
    TMsgButton ShowErrorBox(const QString& text, const QString& title);

private:
    int m_result = 0;
    QPointer<QDialog> m_form;
};

// The information box: one button "确定", the given icon and the default sound.
void ShowInfoBox(TDefaultIcons icon, const QString& title, const QString& text);
// An OK/Cancel question (see AskOkCancel); true for OK.
bool ConfirmBox(const QString& title, const QString& text, int type);

// Pixels of a text, measured character by character (a surrogate pair as one character).
int TextWidthDBCS(const QFontMetrics& metrics, const QString& text);
QFontMetrics GetFontMetrics(const QFont& font);
// round(h + h / 8) for the font's character height h.
int FontLineHeight(const QFont& font);
int FontAveCharWidth(const QFont& font);
inline int RectWidth(const QRect& r) { return r.width(); }
inline int RectHeight(const QRect& r) { return r.height(); }
void SwapWord(quint16& a, quint16& b);

// The event NotifySiblings sends: a message number, the control that sent it and a value.
class TVXNotifyEvent : public QEvent {
public:
    static QEvent::Type EventType();
    TVXNotifyEvent(int message, QWidget* control, qintptr value)
        : QEvent(EventType()), Message(message), Control(control), Value(value) {}
    int Message;
    QWidget* Control;
    qintptr Value;
};
// Sends the message to every child of control's parent.
void NotifySiblings(QWidget* control, int message, qintptr value);
