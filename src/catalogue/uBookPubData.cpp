/*
 * The publisher list shows BookPub rows ordered by Isbn, with a quick search box in place of the
 * standard find button. SbtFindClick turns the search text into a condition and reopens the list
 * through openList. Enter in the box also reaches SbtFindClick, through FormEventFilter. Adding
 * and editing open the publisher editor, and the delete rules come from TPublisherRules.
 */
#include "uBookPubData.h"

#include "uBookPubDataEdit.h"
#include "uDMData.h"
#include "uFindQuery.h"
#include "uListGrid.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uPublisherRules.h"
#include "uSearchText.h"
#include "uSqlDataSet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFrmBookPubData::TFrmBookPubData(QWidget* parent) : TMDIBaseData(parent)
{
    setObjectName(QStringLiteral("FrmBookPubData"));
    setWindowTitle(QStringLiteral("出版社设置"));
    DataTable = QStringLiteral("BookPub");
    // The publisher's name is its code.
    ReadingOrderFields << QStringLiteral("Code");

    AddQuickSearch(QStringLiteral("出版社:"), QStringLiteral("查找"), QStringLiteral("支持拼音五笔码查询,输入后回车"), 200, &Label1,
                   &Editcode, &SbtFind);
    // The button is only hidden, so its action stays on the toolbar.
    SetToolButtonVisible(BtFind, false);   // the quick search takes its place
    Editcode->installEventFilter(this);
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmBookPubData::SbtFindClick);
}

void TFrmBookPubData::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = QStringLiteral("BookPubData.rmf");
    HelpTopic = THelpTopic::DataTables;
    DBGrid1->SetFooterCount(QStringLiteral("Code"));
    // The list first opens with every publisher and the focus in the search box.
    openList({});
    Editcode->setFocus();
}

void TFrmBookPubData::openList(const TSqlCondition& condition)
{
    // The query is closed before the new select and condition are set, so the reopen uses them.
    ADOqData->Close();
    ADOqData->SetSelect(QStringLiteral("SELECT * FROM BookPub"), condition, QStringLiteral("Isbn"));
    OpenData();
}

void TFrmBookPubData::SbtFindClick()
{
    if (!CheckInputText(Panel1))
        return;
    const QString t = Editcode->text().trimmed();
    // An empty box lists every publisher rather than being refused.
    if (t.isEmpty()) {
        openList({});
        return;
    }
    // The text is checked against the name, prefix and search-code columns. A refusal leaves the
    // list as it was and points at Editcode.
    if (RefuseSearch(TSearchText::Refusal(t, QStringLiteral("BookPub"),
                                          {QStringLiteral("Code"), QStringLiteral("Isbn"), QStringLiteral("PY"),
                                           QStringLiteral("WB"), QStringLiteral("WBH")}),
                     {Editcode}))
        return;
    // The name containing the text, a search code beginning with it, or the prefix itself.
    openList(NameCondition(Db().dialect(), QString(), QStringLiteral("Code"), t) || TSqlCondition(QStringLiteral("Isbn = ?"), {t}));
}

bool TFrmBookPubData::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editcode && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        SbtFindClick();
        return true;
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TListDelete TFrmBookPubData::ListDelete() const
{
    return TPublisherRules::ListDelete();
}

void TFrmBookPubData::BtAddClick()
{
    EditInDialog<TFrmBookPubDataEdit>(true);
}

void TFrmBookPubData::BtEditClick()
{
    EditInDialog<TFrmBookPubDataEdit>(false);
}
