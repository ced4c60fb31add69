#include "uListGrid.h"

#include "uDataSetModel.h"
#include "uTableFooter.h"
#include "uVXForms.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

int TListGrid::ColumnOfField(const QString& field) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (ColumnField(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

class TTableListGrid::TKeyTap : public QObject {
public:
    explicit TKeyTap(TTableListGrid* grid) : m_grid(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_grid->OnKeyDown)
            return m_grid->OnKeyDown(static_cast<QKeyEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    TTableListGrid* m_grid;
};

TTableListGrid::TTableListGrid(TDataSource* source, QWidget* parent, const char* name)
    : m_box(new QWidget(parent))
    , m_view(NewReadOnlyTable(m_box, name))
    , m_model(new TDataSetModel(source, m_view))
    , m_keys(std::make_unique<TKeyTap>(this))
{
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setSortingEnabled(false);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_layout = std::make_unique<TKeptColumnsLayout>(m_view, m_model);
    m_model->bindSelectionModel(m_view->selectionModel());
    m_footer = new TTableFooter(m_view, m_box);
    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    m_view->installEventFilter(m_keys.get());
    QObject::connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, m_view, [this](int section) {
        const QString field = m_model->headerData(section, Qt::Horizontal, TDataSetModel::FieldNameRole).toString();
        const int index = ColumnOfField(field);
        if (index >= 0 && OnTitleClick)
            OnTitleClick(index);
    });
    QObject::connect(m_view, &QTableView::doubleClicked, m_view, [this] {
        if (OnDblClick)
            OnDblClick();
    });
}

TTableListGrid::~TTableListGrid()
{
    if (m_view)
        m_view->removeEventFilter(m_keys.get());
    // The view lets go of the rows before the dataset goes.
    m_layout.reset();
    m_model->setDataSource(nullptr);
}

QWidget* TTableListGrid::Widget() const { return m_box; }
QWidget* TTableListGrid::FocusWidget() const { return m_view; }

void TTableListGrid::ClearColumns() { m_layout->ClearColumns(); }
bool TTableListGrid::AddColumn(const QString& fieldName) { return m_layout->AddColumn(fieldName); }
int TTableListGrid::ColumnCount() const { return m_layout->ColumnCount(); }
QString TTableListGrid::ColumnField(int index) const { return m_layout->ColumnField(index); }
int TTableListGrid::ColumnWidth(int index) const { return m_layout->ColumnWidth(index); }
void TTableListGrid::SetColumnWidth(int index, int width) { m_layout->SetColumnWidth(index, width); }

void TTableListGrid::SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment)
{
    m_layout->SetColumnTitle(index, caption, alignment);
}

QString TTableListGrid::ColumnTitle(int index) const { return m_layout->ColumnTitle(index); }

void TTableListGrid::SetColumnTitleText(int index, const QString& caption)
{
    m_layout->SetColumnTitle(index, caption, m_layout->ColumnTitleAlignment(index));
}

QList<TListColumn> TTableListGrid::VisibleColumns() const
{
    return ShownColumns(*m_layout, *m_model);
}

QList<TListColumn> ShownColumns(const TKeptColumnsLayout& layout, const TDataSetModel& model)
{
    QList<TListColumn> out;
    for (int i = 0; i < layout.ColumnCount(); ++i) {
        const int c = model.columnOfField(layout.ColumnField(i));
        if (c < 0)
            continue;
        TListColumn col;
        col.field = layout.ColumnField(i);
        col.caption = layout.ColumnTitle(i);
        col.width = layout.ColumnWidth(i);
        col.alignment = Qt::Alignment(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        if (const TField* f = model.fieldAt(c))
            col.alignment = f->Alignment();
        out.append(col);
    }
    return out;
}

void TTableListGrid::SetFooterText(const QString& field, const QString& text) { m_footer->SetFooterText(field, text); }
void TTableListGrid::SetFooterSum(const QString& field) { m_footer->SetFooterSum(field); }
void TTableListGrid::SetFooterCount(const QString& field) { m_footer->SetFooterCount(field); }
QStringList TTableListGrid::FooterSumFields() const { return m_footer->SumFields(); }
QString TTableListGrid::FooterText(const QString& field) const { return m_footer->FieldText(field); }
