/*
 * Shared helpers of the controls library, built on two globals set from outside: the display
 * language and the library settings, which may be null. LocalizeForm walks a form's children and
 * rewrites their captions through LocalizeText, and may recolour labels and lines from the
 * settings. Callers can add steps for other types. LocalizeText converts only when the display
 * language is 3, through a byte table held in the settings. TFrmBase is the root dialog. On every
 * show it localises itself and sends its controls' key presses to FormKeyDown first.
 */
#include "uBase.h"

#include "uIniFile.h"
#include "uVXColors.h"
#include "uVXConventions.h"
#include "uVXEdits.h"
#include "uVXLabelEdit.h"
#include "uVXOutBar.h"
#include "uVXStdCtrls.h"
#include "uVXWizardTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStringConverter>
#include <QTabWidget>
#include <QTreeWidget>

#include "uVXForms.h"

using namespace Qt::StringLiterals;

namespace {
int g_displayLanguage = 0;
// Null until SetLibSettings; every helper that reads it does nothing, or keeps the text as it is,
// while it is null.
TLibSettings* g_settings = nullptr;

QList<TLocalizeStep>& LocalizeSteps()
{
    // A function-local static, so the list exists as soon as the first step is added, whatever the
    // order of static start-up.
    static QList<TLocalizeStep> steps;
    return steps;
}
} // namespace

int DisplayLanguage() { return g_displayLanguage; }
void SetDisplayLanguage(int value) { g_displayLanguage = value; }
TLibSettings* LibSettings() { return g_settings; }
void SetLibSettings(TLibSettings* settings) { g_settings = settings; }

QString LocalizeText(const QString& text)
{
    return DisplayLanguage() == 3 ? ConvertText(text) : text;
}

QByteArray ConvertDBCSText(const QByteArray& table, const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Bytes up to 0xA0, and a lone last byte, are copied unchanged; only a byte above 0xA0
        // with a byte after it is taken as a two-byte pair.
        if (lead <= 0xA0 || i + 1 >= text.size()) {
            out.append(text[i]);
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        // Each table entry is two bytes. For lead 0xB0 and trail 0xA1: 45056 + 161 + 24159 =
        // 69376, mod 65536 gives 3840, so pos = 7680.
        const qsizetype pos = 2 * ((lead * 256 + trail + 24159) % 65536);
        if (pos + 1 >= table.size()) {
            // An entry beyond the table: the character stays as it is.
            out.append(text[i]).append(text[i + 1]);
        } else {
            // A NUL in the entry ends it early, so an entry can give one byte or none.
            for (qsizetype k = pos; k < pos + 2 && table[k] != '\0'; ++k)
                out.append(table[k]);
        }
        i += 2;
    }
    return out;
}

QString ConvertText(const QString& text)
{
    if (!g_settings || g_settings->Gb2Big.isEmpty())
        return text;
    // The text is encoded as GB18030 bytes, mapped pair by pair through the table, then decoded as
    // Big5. Without both codecs the text is returned unchanged.
    QStringEncoder encoder("GB18030");
    QStringDecoder decoder("Big5");
    if (!encoder.isValid() || !decoder.isValid())
        return text;
    const QByteArray bytes = encoder.encode(text);
    return decoder.decode(ConvertDBCSText(g_settings->Gb2Big, bytes));
}

void AddLocalizeStep(TLocalizeStep step)
{
    LocalizeSteps().append(std::move(step));
}

namespace {
bool LocalizeObject(QObject* object)
{
    const bool settings = g_settings != nullptr;
    // Only the first matching type is handled; each branch returns true, so later branches and the
    // added steps never see that object.
    if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(LocalizeText(label->text()));
        // Only a label still in the default green takes the configured label colour; other colours
        // are kept.
        if (settings && g_settings->LabelColor.isValid()
            && label->palette().color(QPalette::WindowText) == clGreen) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, g_settings->LabelColor);
            label->setPalette(pal);
        }
        return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            for (int c = 0; c < (*it)->columnCount(); ++c)
                (*it)->setText(c, LocalizeText((*it)->text(c)));
        return true;
    }
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(LocalizeText(action->text()));
        return true;
    }
    auto labelColour = [settings](auto* control) {
        if (settings && g_settings->LabelColor.isValid() && control->LabelColor() == clGreen)
            control->SetLabelColor(g_settings->LabelColor);
    };
    if (auto* combo = qobject_cast<TVXDBLabelComboBox*>(object)) {
        if (settings && g_settings->LineColor.isValid())
            combo->SetLineColor(g_settings->LineColor);
        labelColour(combo);
        combo->SetLabelCaption(LocalizeText(combo->LabelCaption()));
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(LocalizeText(button->text()));
        return true;
    }
    if (auto* panel = qobject_cast<TVXPanel*>(object)) {
        panel->SetCaption(LocalizeText(panel->Caption()));
        return true;
    }
    if (auto* button = qobject_cast<TVXCustomButton*>(object)) {
        button->SetCaption(LocalizeText(button->Caption()));
        return true;
    }
    if (auto* edit = qobject_cast<tVXDBLabelEdit*>(object)) {
        edit->SetImeMode(imDontCare);
        labelColour(edit);
        edit->SetLabelCaption(LocalizeText(edit->LabelCaption()));
        if (settings && g_settings->LineColor.isValid())
            edit->SetLineColor(g_settings->LineColor);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, LocalizeText(tabs->tabText(i)));
        return true;
    }
    if (auto* bar = qobject_cast<TVXOutBar*>(object)) {
        for (TSWOutPanel& panel : bar->Panels()) {
            panel.Text = LocalizeText(panel.Text);
            for (TSWOutButton& button : panel.Buttons)
                button.Text = LocalizeText(button.Text);
        }
        bar->update();
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(LocalizeText(group->title()));
        return true;
    }
    // The added steps are tried, in the order they were added, only for objects none of the types
    // above matched.
    for (const TLocalizeStep& step : LocalizeSteps())
        if (step(object))
            return true;
    return false;
}

void LocalizeChildren(QObject* parent)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Menus are top-level windows in Qt but belong to the form, so they are still walked;
        // other windows are skipped together with their whole subtree.
        if (w && w->isWindow() && !qobject_cast<QMenu*>(w))
            continue;   // the dialogs the form owns localise themselves
        LocalizeObject(child);
        LocalizeChildren(child);
    }
}
} // namespace

void LocalizeForm(QWidget* form)
{
    if (!form)
        return;
    form->setWindowTitle(LocalizeText(form->windowTitle()));
    LocalizeChildren(form);
}

QWidget* LibMainForm()
{
    // The first top-level QMainWindow in Qt's list, or null when there is none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

QString ImeModeCaption(int mode)
{
    // The captions follow the InputCodeMode values 0 to 3 that CycleImeMode steps through; any
    // other value gives an empty caption.
    switch (mode) {
    case 0: return u"拼音"_s;
    case 1: return u"五笔"_s;
    case 2: return u"五笔划"_s;
    case 3: return u"标准"_s;
    default: return {};
    }
}

void CycleImeMode(QWidget* mainForm)
{
    if (!g_settings)
        return;
    // Wraps after 3: a mode of 3 becomes 0. The setting changes even when no main form is given.
    g_settings->InputCodeMode = (g_settings->InputCodeMode + 1) % 4;
    if (!mainForm)
        return;
    // A "BtnIme" of another class is left alone.
    if (auto* button = mainForm->findChild<TVxButton*>(u"BtnIme"_s)) {
        button->SetCaption(ImeModeCaption(g_settings->InputCodeMode));
        button->repaint();
    }
}

QVariant ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                      const QVariant& defaultValue)
{
    const QString raw = ReadIniValue(fileName, section, key, QString());
    if (raw.isEmpty())
        return defaultValue;
    QString text = raw;
    const qsizetype hash = text.indexOf(u'#');
    const qsizetype star = text.indexOf(u'*');
    // The value stops at the first '#' or '*'. When only one is present, max picks it, because the
    // missing one is -1. For example, "12 # rows" becomes "12".
    qsizetype cut = -1;
    if (hash >= 0 && star >= 0)
        cut = std::min(hash, star);
    else
        cut = std::max(hash, star);
    if (cut >= 0)
        text = text.left(cut);
    text = text.trimmed();
    // A non-empty entry that does not parse throws EConvertError. This includes one left empty
    // after the cut and trim, such as "#x", when the default is numeric or a date.
    const auto fail = [&] {
        throw EConvertError(QStringLiteral("'%1' is not a valid value of %2").arg(text, key).toStdString());
    };
    bool ok = false;
    switch (defaultValue.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::LongLong: {
        const int v = text.toInt(&ok);
        if (!ok)
            fail();
        return v;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double v = text.toDouble(&ok);
        if (!ok)
            fail();
        return v;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The full date-time form is tried first, then a date alone at midnight; either way the
        // result is a QDateTime.
        QDateTime v = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
        if (!v.isValid())
            v = QDateTime(QDate::fromString(text, u"yyyy-MM-dd"_s), QTime(0, 0));
        if (!v.isValid())
            fail();
        return v;
    }
    case QMetaType::Bool: {
        const int v = text.toInt(&ok);
        // Only the integer 1 is true; any other text gives false without an error.
        return ok && v == 1;
    }
    default:
        return text;
    }
}

QString AppFilePath(const QString& name)
{
    QString dir = QCoreApplication::applicationDirPath();
    // Makes sure exactly one separator sits between the directory and the name.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + name;
}

QString CopyString(const QString& text)
{
    return text;
}

// ---- The root form ------------------------------------------------------------------------------

TFrmBase::TFrmBase(QWidget* parent)
    : QDialog(parent)
{
    // A dialog in button-face colour with a 12-pixel 宋体 font, which its children inherit.
    setObjectName(u"FrmBase"_s);
    setWindowTitle(u"FrmBase"_s);
    resize(544, 375);
    SetWindowColour(this, clBtnFace);
    QFont font(u"宋体"_s);
    font.setPixelSize(12);
    setFont(font);
}

void TFrmBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loaded fires on the first show only; the steps after it run on every show.
    if (!m_loaded) {
        m_loaded = true;
        Loaded(this);
    }
    // The form sees the keys of its controls first.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->isWindow())
            w->installEventFilter(this);
    // InitForm runs before localising, so texts it sets are localised too, and InitData runs
    // after.
    InitForm();
    LocalizeForm(this);
    InitData();
}

bool TFrmBase::FormKeyDown(QKeyEvent* event)
{
    // F1 opens help only when the form has a topic; without one it falls through, and only Escape
    // is taken after that.
    if (HelpTopic != THelpTopic::None && IsPlainKey(event, Qt::Key_F1)) {
        OpenHelpTopic(HelpTopic);
        return true;
    }
    if (!IsPlainKey(event, Qt::Key_Escape))
        return false;
    close();
    return true;
}

void TFrmBase::keyPressEvent(QKeyEvent* event)
{
    // A key no control took (or pressed with no control focused).
    if (!FormKeyDown(event))
        QDialog::keyPressEvent(event);
}

bool TFrmBase::eventFilter(QObject* watched, QEvent* event)
{
    // Keys of widgets in other windows, such as dialogs this form owns, are ignored here and go on
    // as usual.
    if (event->type() == QEvent::KeyPress && watched != this) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
