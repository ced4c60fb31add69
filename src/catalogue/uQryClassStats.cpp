/*
 * Base of the class-statistics windows. The constructor builds the criteria row (class label, box
 * and tree button) and inserts it into the window's vertical layout. Every edit of the box keeps
 * SortKey in step with it, and RunStatement swaps the result query's SQL. Descendants supply
 * OpenStatistics, which InitForm calls only while m_opened is false, and they add their own
 * criteria to CondRow.
 */
#include "uQryClassStats.h"

#include "uClassStats.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uSearchText.h"
#include "uSortSet.h"
#include "uSqlDataSet.h"
#include "uVXForms.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TQryClassStats::TQryClassStats(const TItemKind& kind, QWidget* parent) : TMDIBaseQuery(parent), m_kind(kind)
{
    PanelCond = new QFrame(this);
    PanelCond->setObjectName(QStringLiteral("PanelCond"));
    CondRow = new QHBoxLayout(PanelCond);
    CondRow->setContentsMargins(6, 3, 6, 3);
    LabelSort = new QLabel(PanelCond);
    LabelSort->setObjectName(QStringLiteral("LabelSort"));
    EditSort = new QLineEdit(PanelCond);
    EditSort->setObjectName(QStringLiteral("EditSort"));
    EditSort->setMaximumWidth(110);
    // The box's key presses go through FormEventFilter.
    EditSort->installEventFilter(this);
    SpeedButton1 = NewToolButton(PanelCond, "SpeedButton1", QStringLiteral("..."),
                                 QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    LabelSort->setBuddy(EditSort);
    CondRow->addWidget(LabelSort);
    CondRow->addWidget(EditSort);
    CondRow->addWidget(SpeedButton1);
    CondRow->addSpacing(12);
    // This cast relies on the base window's layout being a QVBoxLayout; index 1 places the row
    // second from the top.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, PanelCond);

    ConnectGuarded(EditSort, &QLineEdit::textChanged, [this] { EditSortChange(); });
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, [this] { SpeedButton1Click(); });
}

void TQryClassStats::InitForm()
{
    TMDIBaseQuery::InitForm();
    HelpTopic = THelpTopic::Statistics;
    if (!m_opened)
        OpenStatistics();
}

QString TQryClassStats::ParentKey() const
{
    // The trimmed text decides: whitespace alone counts as empty and gives the root's key.
    // Otherwise the result is SortKey, which is empty when the number named no class.
    return EditSort->text().trimmed().isEmpty() ? TClassTable::RootKey : SortKey;
}

bool TQryClassStats::ClassRefused()
{
    return RefuseSearch(TSearchText::Refusal(EditSort->text(), QStringLiteral("Type"), {QStringLiteral("SortCode")}),
                        {EditSort});
}

void TQryClassStats::EditSortChange()
{
    // Each text change runs a database lookup, so SortKey follows the box as typed.
    SortKey = TClassStats::ClassKey(Db(), EditSort->text().trimmed());
}

void TQryClassStats::SpeedButton1Click()
{
    TFrmSortSet dlg(this);
    dlg.exec();
    // Only a non-empty selection changes the box. setText can run EditSortChange through
    // textChanged, and the assignment after it leaves the dialog's own key in SortKey.
    if (!dlg.SelSortCode.isEmpty()) {
        EditSort->setText(dlg.SelSortCode);
        SortKey = dlg.SelSKey;
    }
    EditSort->setFocus();
}

void TQryClassStats::RunStatement(const TClassStatement& statement)
{
    // The query is closed before its SQL and values change; Open then fetches the new rows.
    ADOQueryBill->Close();
    ADOQueryBill->SetSQL(statement.sql, statement.values);
    ADOQueryBill->Open();
}

bool TQryClassStats::FormEventFilter(QObject* watched, QEvent* event)
{
    // "+" and F5 open the tree from the class box, as the button's hint says.
    if (watched == EditSort && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsPlainKey(key, Qt::Key_F5) || key->text() == u"+") {
            SpeedButton1->click();
            // Returning true keeps the "+" out of the box.
            return true;
        }
    }
    return TMDIBaseQuery::FormEventFilter(watched, event);
}
