/*
 * Shows a modal lookup dialog: the operator types a search code, a grid lists matching rows, and
 * the picked value is left in the shared IMEResult() string. ShowIMEInput prepares the form and
 * runs it. Each edit of the text, and each showing, runs EdtIMEChange. That builds the statement
 * for Key from the lookup table in ImeStatement, binds the typed text as a starts-with pattern,
 * and reopens the query behind the grid. Enter or a double click copies the current row's first
 * column into IMEResult() and closes. ShowIMEInput then returns that value.
 */
#include "uFrmIME.h"

#include "uDataSet.h"
#include "uDbEngine.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"
#include "uVXForms.h"
#include "uVXGuard.h"
#include "uVXStdCtrls.h"
#include "uVXTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// A single process-wide string shared by every form and ShowIMEInput; it lives until exit.
QString& IMEResult()
{
    static QString result;
    return result;
}

const QStringList& ImeLookupKeys()
{
    static const QStringList keys = {u"IItemName"_s, u"ICName"_s, u"ICCode"_s, u"ISName"_s, u"ISCode"_s,
                                     u"ICJName"_s, u"ISJName"_s, u"ISItemName"_s, u"ISItemCode"_s};
    return keys;
}

// Finds the row for key by an exact, case-sensitive match. The mode picks the code column: 0 gives
// Py, 1 WB, 2 WBH, and any other value the key without its first letter, so "ICName" searches
// CName itself.
TImeStatement ImeStatement(const QString& key, int mode, const TDbConnection& connection)
{
    struct TLookup {
        const char* key;
        const char* columns;   // the result columns, the first one the pick
        const char* table;
        const char* order;
    };
    static const TLookup lookups[] = {
        {"IItemName", "ItemName AS \"零件名称\"", "tMaterialName", "orderID, ItemName"},
        {"ICName", "CName AS \"名称\"", "tClient", "CName"},
        {"ICCode", "CCode AS \"编号\", CName AS \"名称\"", "tClient", "CName"},
        {"ISName", "SName AS \"名称\"", "tSupplier", "SName"},
        {"ISCode", "SCode AS \"编号\", SName AS \"名称\"", "tSupplier", "SName"},
        {"ISJName", "SJName AS \"名称\"", "tSupplier", "SJName"},
        {"ICJName", "CJName AS \"名称\"", "tClient", "CJName"},
        {"ISItemName", "SItemName AS \"名称\"", "tServiceItem", "SItemName"},
        {"ISItemCode", "SItemCode AS \"编号\", SItemName AS \"名称\"", "tServiceItem", "SItemName"},
    };
    for (const TLookup& l : lookups) {
        if (key != QLatin1StringView(l.key))
            continue;
        QString codeColumn;
        switch (mode) {
        case 0: codeColumn = u"Py"_s; break;
        case 1: codeColumn = u"WB"_s; break;
        case 2: codeColumn = u"WBH"_s; break;
        default: codeColumn = key.mid(1); break;   // the name column itself
        }
        // The WHERE clause comes from the connection's dialect, so its LIKE form and placeholder
        // follow the database. The pattern itself is bound later, in EdtIMEChange.
        const QString select = u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4"_s.arg(
            QString::fromUtf8(l.columns), QLatin1StringView(l.table), connection.dialect().like(codeColumn),
            QLatin1StringView(l.order));
        // The dialect wraps the statement to return at most 20 rows. Only IItemName reads from the
        // system connection.
        return {connection.dialect().limit(select, 20), key == u"IItemName"_s};
    }
    // An unknown key yields an empty sql, which EdtIMEChange takes as nothing to list.
    return {};
}

TFrmIME::TFrmIME(QWidget* parent)
    : TFrmDlgBase(parent)
{
    setObjectName(u"FrmIME"_s);
    setWindowTitle(u"拼音五笔输入"_s);
    resize(344, 349);
    PnlTop->setFixedHeight(25);
    PnlLeft->setFixedWidth(0);
    BtnClose->hide();

    EdtIME = new TVXEdit(Pnlcenter);
    EdtIME->setObjectName(u"EdtIME"_s);
    EdtIME->SetFrameStyle(kAllFrameSides);
    EdtIME->SetLineColor(Qt::black);
    EdtIME->Button().SetVisible(false);
    QFont font(u"Times New Roman"_s);
    font.setPointSize(9);
    EdtIME->setFont(font);
    auto* centre = new QVBoxLayout(Pnlcenter);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(EdtIME);

    m_query = std::make_unique<TSqlDataSet>();
    m_source = std::make_unique<TDataSource>(m_query.get());
    dbgrid = new TVXDBGrid(this);
    dbgrid->setObjectName(u"dbgrid"_s);
    dbgrid->SetDBOptions(dbgrid->DBOptions() | dgRowSelect);
    dbgrid->SetDefaultRowHeight(20);
    dbgrid->SetDataSource(m_source.get());
    dbgrid->OnDblClick = [this](QObject*) { dbgridDblClick(); };
    ClientLayout()->addWidget(dbgrid, 1);

    PnlBottom = new TVXPanel(this);
    PnlBottom->setObjectName(u"PnlBottom"_s);
    PnlBottom->setFixedHeight(41);
    PnlBottom->SetCaption(u"[F10]输入[F6]切换拼音五笔[ENTER]确定[ESC]取消"_s);
    ClientLayout()->addWidget(PnlBottom);

    // Every keystroke requeries the database.
    connect(EdtIME, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { EdtIMEChange(); }); });
}

// Owned members are destroyed after this body but before the widget base deletes its children.
// Without this delete, the grid would outlive the data source it points to.
TFrmIME::~TFrmIME()
{
    // The grid lets go of the list before the list goes.
    delete dbgrid;
}

void TFrmIME::EdtIMEChange()
{
    TLibSettings* settings = LibSettings();
    if (!settings)
        return;
    // The connection is chosen by the same key test as useSysConnection.
    TDbConnection* connection =
        Key == u"IItemName"_s ? settings->SysDBConnection : settings->BusinessConnection;
    if (!connection)
        return;
    const TImeStatement st = ImeStatement(Key, settings->InputCodeMode, *connection);
    if (st.sql.isEmpty())
        return;
    m_query->Close();
    m_query->SetConnection(connection);
    // The typed text is passed as a bound value and never spliced into the SQL; an empty text
    // matches every row, up to the limit.
    m_query->SetSQL(st.sql, {LikePattern(EdtIME->text(), TLikeMode::StartsWith)});
    m_query->Open();
    // This is the first alias of the lookup's column list, or empty when the query has no fields.
    ResultColumn = m_query->FieldCount() > 0 ? m_query->Fields(0)->FieldName() : QString();
}

void TFrmIME::dbgridDblClick()
{
    // If the query never opened (no settings, connection or known key), IMEResult() is left as
    // ShowIMEInput cleared it. For the code lookups, column 0 is the code, not the name.
    if (m_query->Active()) {
        if (m_query->IsEmpty())
            IMEResult().clear();
        else
            IMEResult() = m_query->Fields(0)->AsString();
    }
    close();
}

void TFrmIME::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    // The list is rebuilt here because a reused form may get a new Key while its text is
    // unchanged, so textChanged would not fire.
    RunGuarded([this] { EdtIMEChange(); });
    EdtIME->setFocus();
}

// Enter, F6 and F10 are consumed here; every other key goes to the base form.
bool TFrmIME::FormKeyDown(QKeyEvent* event)
{
    if (IsPlainEnter(event)) {
        dbgridDblClick();
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F6)) {
        CycleImeMode(LibMainForm());
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F10)) {
        EdtIME->setFocus();
        return true;
    }
    return TFrmDlgBase::FormKeyDown(event);
}

QString ShowIMEInput(const QString& key, TField* field, const QString& startText)
{
    // An unlisted key returns empty without opening anything.
    if (!ImeLookupKeys().contains(key))
        return {};
    TFrmIME* form = nullptr;
    // The object name is matched ignoring case, and the last match wins. A form found here keeps
    // its size and settings from the last use.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(u"FRMIME"_s, Qt::CaseInsensitive) == 0)
            form = qobject_cast<TFrmIME*>(w);
    if (!form)
        form = new TFrmIME;
    form->Key = key;
    form->Field = field;
    form->EdtIME->setText(startText);
    // Cleared before the modal run, so closing without a pick returns empty.
    IMEResult().clear();
    form->exec();
    return IMEResult();
}
