#include "uVXForms.h"

#include "uDataSetModel.h"
#include "uDbEngine.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

bool IsPlainKey(const QKeyEvent* event, int key)
{
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsPlainEnter(const QKeyEvent* event)
{
    return IsPlainKey(event, Qt::Key_Return) || IsPlainKey(event, Qt::Key_Enter);
}

bool IsEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

namespace {
// The lists' table view. Ctrl+End goes to the last row of a list read a page at a time, reading
// the rows not read yet, under the wait cursor; Qt's view would stop at the last row read so far
// (and read one page more at each press).
class TReadOnlyTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveEnd && modifiers.testFlag(Qt::ControlModifier) && model()
            && model()->canFetchMore(rootIndex())) {
            TWaitCursor wait;
            FetchAllRows(model());
        }
        return QTableView::moveCursor(action, modifiers);
    }
};
} // namespace

QTableView* NewReadOnlyTable(QWidget* parent, const char* name)
{
    auto* view = new TReadOnlyTable(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(20);
    return view;
}

void SetWindowColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void SetTitleColour(QWidget* view, const QColor& colour)
{
    view->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; }").arg(colour.name()));
}

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

bool IsPlainKeyPress(const QEvent* event, int key)
{
    return event->type() == QEvent::KeyPress && IsPlainKey(static_cast<const QKeyEvent*>(event), key);
}

bool IsOperatorFocusOut(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

namespace {
// The layouts from `layout` down to the one holding `w`, each with the index of the item that
// leads to `w`; empty when `w` is not in `layout`.
bool layoutPath(QLayout* layout, const QWidget* w, std::vector<std::pair<QLayout*, int>>* path)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            path->emplace_back(layout, i);
            return true;
        }
        if (QLayout* inner = item->layout()) {
            path->emplace_back(layout, i);
            if (layoutPath(inner, w, path))
                return true;
            path->pop_back();
        }
    }
    return false;
}

QLabel* labelOf(QLayoutItem* item)
{
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

QString labelCaption(const QLabel* label)
{
    if (!label || label->textFormat() == Qt::RichText)
        return {};
    QString text = label->text();
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    // The caption ends at its colon; a note after it ("书籍编号:(条形码)") is not the box's name.
    for (qsizetype i = 0; i < plain.size(); ++i)
        if ((plain[i] == u':' || plain[i] == u'：') && !plain.left(i).trimmed().isEmpty()) {
            plain.truncate(i);
            break;
        }
    plain = plain.trimmed();
    // Blanks that line a short caption up with longer ones ("作  者") are no part of the name.
    QString name;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i].isSpace() && !name.isEmpty() && name.back().script() == QChar::Script_Han) {
            qsizetype next = i;
            while (next < plain.size() && plain[next].isSpace())
                ++next;
            if (next < plain.size() && plain[next].script() == QChar::Script_Han) {
                i = next - 1;
                continue;
            }
        }
        name += plain[i];
    }
    return name;
}

bool typedInto(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly() && !qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return !p->isReadOnly();
    return false;
}

} // namespace

namespace {
// The caption of the label just before `box` in the layouts of its parent; empty for none;
// nothing at all when the box leads every layout it is in there (the caption of its holder, a
// box with its picker button, is then the box's).
std::optional<QString> layoutCaption(const QWidget* box)
{
    const QWidget* holder = box->parentWidget();
    std::vector<std::pair<QLayout*, int>> path;
    if (!holder || !holder->layout() || !layoutPath(holder->layout(), box, &path))
        return QString();
    // From the box's own layout outwards: the label before it, else, while it leads its row,
    // the label before that row.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        QLayout* layout = it->first;
        const int index = it->second;
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role{};
            form->getItemPosition(index, &row, &role);
            if (row >= 0 && role == QFormLayout::FieldRole)
                return labelCaption(labelOf(form->itemAt(row, QFormLayout::LabelRole)));
            return QString();
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            if (column > 0)
                return labelCaption(labelOf(grid->itemAtPosition(row, column - 1)));
            continue;
        }
        if (qobject_cast<QBoxLayout*>(layout)) {
            // A row, or a column with the label above; spacing before the box does not count.
            for (int i = index - 1; i >= 0; --i) {
                QLayoutItem* before = layout->itemAt(i);
                if (!before->spacerItem())
                    return labelCaption(labelOf(before));
            }
            continue;
        }
        return QString();
    }
    return std::nullopt;
}
} // namespace

QString BoxText(const QWidget* w)
{
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}

QString BoxCaption(const QWidget* box)
{
    if (!box)
        return {};
    const QWidget* named = box;
    if (QWidget* parent = box->parentWidget();
        parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
        named = parent;
    for (const QLabel* label : named->window()->findChildren<QLabel*>())
        if (label->buddy() == named)
            return labelCaption(label);
    std::optional<QString> caption = layoutCaption(named);
    // A box leading a plain holder of its own (with its picker button) is named as the holder.
    for (const QWidget* holder = named->parentWidget();
         !caption && holder && !holder->isWindow() && holder->metaObject() == &QWidget::staticMetaObject;
         holder = holder->parentWidget())
        caption = layoutCaption(holder);
    return caption && !caption->isEmpty() ? *caption : named->accessibleName();
}

QWidget* FirstUnstorableBox(QWidget* area)
{
    if (!area)
        return nullptr;
    QList<QWidget*> boxes{area};
    boxes += area->findChildren<QWidget*>();
    for (QWidget* w : boxes)
        if (typedInto(w) && !IsStorableText(BoxText(w)))
            return w;
    return nullptr;
}
