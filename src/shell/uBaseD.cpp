#include "uBaseD.h"

#include "uDbEngine.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uSearchText.h"
#include "uVXGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>

namespace {
const QString kFormFamily = QStringLiteral("宋体");

// Errors of the operator's actions show in the program's own error box.
[[maybe_unused]] const bool g_errorBoxRouted = (SetHandlerErrorBox(&ShowError), true);
} // namespace

void InstallFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList cjk{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                          QStringLiteral("Droid Sans Fallback")};
    QFont::insertSubstitutions(kFormFamily, cjk);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), cjk);
}

QFont FormFont()
{
    InstallFontSubstitutes();
    QFont f(kFormFamily);
    f.setPointSize(9);
    return f;
}

void ApplyFormLook(QWidget* window)
{
    window->setFont(FormFont());
}

// Passes the key presses of the attached controls to the window's key handler.
class TFrmBaseD::TKeyFilter : public QObject {
public:
    explicit TKeyFilter(TFrmBaseD* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            bool used = false;
            // A key whose handler failed is used up: it does not reach the control as well.
            if (!RunGuarded([&] { used = m_form->FormKeyDown(static_cast<QKeyEvent*>(event)); }) || used)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFrmBaseD* m_form;
};

TFrmBaseD::TFrmBaseD(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_keyFilter(new TKeyFilter(this))
{
    ApplyFormLook(this);
}

void TFrmBaseD::InitForm()
{
}

void TFrmBaseD::FormShow()
{
    try {
        InitForm();
    } catch (const EAbort&) {
        // A silent abort: the window stays as far as it got.
    }
}

bool TFrmBaseD::showHelpKey(const QKeyEvent* event)
{
    if (!IsPlainKey(event, Qt::Key_F1) || (!m_helpButton && HelpTopic == THelpTopic::None))
        return false;
    if (m_helpButton)
        m_helpButton->click();
    else
        OpenHelpTopic(HelpTopic);
    return true;
}

bool TFrmBaseD::FormKeyDown(QKeyEvent* event)
{
    if (showHelpKey(event))
        return true;
    if (m_enterMovesOn && IsPlainEnter(event)) {
        focusNextChild();
        return true;
    }
    if (!IsPlainKey(event, Qt::Key_Escape))
        return false;
    close();
    return true;
}

bool TFrmBaseD::CloseQuery()
{
    return true;
}

bool TFrmBaseD::event(QEvent* event)
{
    // Inside the main window F1 is the window's help, not the main window's contents: the key
    // is claimed before the main window's shortcut takes it.
    if (event->type() == QEvent::ShortcutOverride && (m_helpButton || HelpTopic != THelpTopic::None)
        && IsPlainKey(static_cast<QKeyEvent*>(event), Qt::Key_F1)) {
        event->accept();
        return true;
    }
    try {
        return QDialog::event(event);
    } catch (...) {
        if (event->type() == QEvent::Close)
            event->ignore();
        ReportHandlerError();
        return true;
    }
}

bool TFrmBaseD::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return FormEventFilter(watched, event);
    } catch (...) {
        ReportHandlerError();
        return event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    }
}

bool TFrmBaseD::FormEventFilter(QObject* watched, QEvent* event)
{
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseD::closeEvent(QCloseEvent* event)
{
    const bool asked = std::exchange(m_closeQueried, false);
    if (!asked && !CloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmBaseD::AttachKeyHandler(QWidget* control)
{
    control->installEventFilter(m_keyFilter);
}

QLineEdit* TFrmBaseD::NewReadOnlyBox(const char* name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    AttachKeyHandler(e);
    return e;
}

QHBoxLayout* TFrmBaseD::NewOkCancelRow(QPushButton** ok, QPushButton** cancel)
{
    *ok = new QPushButton(QStringLiteral("确定"), this);
    (*ok)->setObjectName(QStringLiteral("BtOk"));
    *cancel = new QPushButton(QStringLiteral("取消"), this);
    (*cancel)->setObjectName(QStringLiteral("BtCancel"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    setCancelButton(*cancel);
    return row;
}

bool TFrmBaseD::CheckInputText(QWidget* area)
{
    QWidget* box = FirstUnstorableBox(area);
    if (!box)
        return true;
    ShowInfo(UnstorableTextMessage(BoxCaption(box)));
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
    return false;
}

QList<TFrmBaseD::TColumnBox> TFrmBaseD::ColumnBoxes() const
{
    return {};
}

bool TFrmBaseD::CheckColumnWidths()
{
    // The boxes in tab order; one the focus never reaches (read-only) after them.
    QList<TColumnBox> boxes = ColumnBoxes();
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this && chain.size() < 10000; w = w->nextInFocusChain())
        chain << w;
    auto position = [&chain](const QWidget* box) {
        for (qsizetype i = 0; i < chain.size(); ++i)
            if (chain[i] == box || box->isAncestorOf(chain[i]))
                return i;
        return chain.size();
    };
    std::stable_sort(boxes.begin(), boxes.end(),
                     [&](const TColumnBox& a, const TColumnBox& b) { return position(a.box) < position(b.box); });
    for (const TColumnBox& b : boxes) {
        const QString refusal = TSearchText::EntryRefusal(BoxCaption(b.box), BoxText(b.box), b.table, b.column);
        if (refusal.isEmpty())
            continue;
        ShowInfo(refusal);
        focusRefused(b.box);
        return false;
    }
    return true;
}

bool TFrmBaseD::RefuseSearch(const TSearchText::TRefusal& refusal, const QList<QWidget*>& boxes)
{
    if (!refusal)
        return false;
    QWidget* box = boxes.value(refusal.box);
    ShowInfo(refusal.Message(BoxCaption(box)));
    if (box)
        focusRefused(box);
    return true;
}

void TFrmBaseD::focusRefused(QWidget* box)
{
    // A box on a page of tabs not shown: its page first.
    for (QWidget* w = box; w && w != this; w = w->parentWidget())
        if (QWidget* stack = w->parentWidget(); stack && stack->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
    box->setFocus(Qt::OtherFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

void TFrmBaseD::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

void TFrmBaseD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows asked for by the program; a window restored by the window system is not set up again.
    if (!event->spontaneous())
        FormShow();
}

void TFrmBaseD::keyPressEvent(QKeyEvent* event)
{
    if (showHelpKey(event))
        return;
    if (m_enterMovesOn && IsPlainEnter(event)) {
        focusNextChild();
        return;
    }
    if (!IsPlainKey(event, Qt::Key_Escape)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Esc reaches the window when the control with the focus did not use it.
    if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return;
    }
    // The window's own key: it has the focus itself, or it is active and no control has it.
    const QWidget* focus = QApplication::focusWidget();
    const bool own = focus == this || (!focus && isActiveWindow());
    if (own && FormKeyDown(event))
        return;
    // Only the controls that carry the key handler close the window with Esc.
    event->ignore();
}
