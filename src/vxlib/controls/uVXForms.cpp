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
    plain = plain.trimmed();
    while (plain.endsWith(u':') || plain.endsWith(u'：'))
        plain.chop(1);
    return plain.trimmed();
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

QString boxText(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}
} // namespace

namespace {
// The caption of the label just before `box` in the layouts of its parent; empty for none.
QString layoutCaption(const QWidget* box)
{
    const QWidget* holder = box->parentWidget();
    std::vector<std::pair<QLayout*, int>> path;
    if (!holder || !holder->layout() || !layoutPath(holder->layout(), box, &path))
        return {};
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
            return {};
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
        return {};
    }
    return {};
}
} // namespace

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
    const QString caption = layoutCaption(named);
    return caption.isEmpty() ? named->accessibleName() : caption;
}

QWidget* FirstUnstorableBox(QWidget* area)
{
    if (!area)
        return nullptr;
    QList<QWidget*> boxes{area};
    boxes += area->findChildren<QWidget*>();
    for (QWidget* w : boxes)
        if (typedInto(w) && !IsStorableText(boxText(w)))
            return w;
    return nullptr;
}
