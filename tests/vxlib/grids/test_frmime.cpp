// The pinyin/wubi input form over a settings module of the test, on both engines: the list by
// input code mode, typed '%' taken literally, Enter picking, F6 switching the mode, and the
// opener that shows the form modally.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestEngineDb.h"
#include "uBase.h"
#include "uFrmIME.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Only the table-creation step is filled in; the other two parts of the schema are left empty.
// tClient gets the CCode, CName and three code columns that the form searches.
TTestSchema ImeSchema()
{
    return {[](TDbConnection& conn) {
                conn.execDirect(u"CREATE TABLE tClient (CCode VARCHAR(20), CName VARCHAR(40), CJName VARCHAR(20), "
                                "Py VARCHAR(20), WB VARCHAR(20), WBH VARCHAR(20))"_s);
                conn.execDirect(u"CREATE TABLE tMaterialName (orderID INTEGER, ItemName VARCHAR(40), "
                                "Py VARCHAR(20), WB VARCHAR(20), WBH VARCHAR(20))"_s);
            },
            {},
            {}};
}

class FrmImeTest : public EngineDbTest {
protected:
    TTestSchema schema() const override { return ImeSchema(); }

    void SetUp() override
    {
        EngineDbTest::SetUp();
        // When the base fixture skips this engine, no rows, settings or form are set up, and the
        // tests see no form.
        if (IsSkipped())
            return;
        // C3's Py holds a literal '%', so a typed '%' can be checked as a plain character. C1 and
        // C2 share the WBH "hgmn", so mode 2 with "hg" lists both.
        struct Row { const char* code; const char* name; const char* py; const char* wb; const char* wbh; };
        const Row rows[] = {
            {"C1", "北京图书公司", "bjts", "uyln", "hgmn"},
            {"C2", "北方书店", "bfsd", "uyny", "hgmn"},
            {"C3", "百分之百", "b%zb", "dwpd", "pgmn"},
            {"C4", "华北", "hb", "wuux", "sshg"},
        };
        for (const Row& r : rows)
            db().exec(u"INSERT INTO tClient (CCode, CName, Py, WB, WBH) VALUES (?, ?, ?, ?, ?)"_s,
                      {QString::fromUtf8(r.code), QString::fromUtf8(r.name), QString::fromUtf8(r.py),
                       QString::fromUtf8(r.wb), QString::fromUtf8(r.wbh)});
        // Both connections point at the one test database, so the form's query reads the rows
        // inserted above.
        settings.BusinessConnection = &db();
        settings.SysDBConnection = &db();
        SetLibSettings(&settings);
        form = new TFrmIME;
        // The same key that the opener test passes to ShowIMEInput.
        form->Key = u"ICName"_s;
        ShowActive(*form);
    }
    void TearDown() override
    {
        // form is a QPointer, so deleting it is harmless if the form is already gone. It is
        // deleted before the library settings are cleared.
        delete form.data();
        SetLibSettings(nullptr);
        EngineDbTest::TearDown();
    }

    // Returns the first column of each row of the form's query, in query order. An inactive query
    // gives an empty list, the same as a query with no rows.
    QStringList listed()
    {
        QStringList names;
        TSqlDataSet* q = form->QryIME();
        if (!q->Active())
            return names;
        for (q->First(); !q->Eof(); q->Next())
            names << q->Fields(0)->AsString();
        return names;
    }

    TScriptedSeam seam;
    TLibSettings settings;
    QPointer<TFrmIME> form;
};

TEST_P(FrmImeTest, TheListFollowsTheTypedPrefixInTheModesCodeColumn)
{
    // Trace for mode 0, "b": the Py codes bjts, bfsd and b%zb start with b, but hb does not, so
    // three names are listed. Mode 1, "uy": the WB codes uyln and uyny match.
    struct Case { int mode; const char* typed; QStringList names; };
    const Case cases[] = {
        {0, "b", {u"北方书店"_s, u"北京图书公司"_s, u"百分之百"_s}},
        {0, "bj", {u"北京图书公司"_s}},
        {0, "b%", {u"百分之百"_s}},              // '%' is a character, not a wildcard
        {0, "%", {}},
        {1, "uy", {u"北方书店"_s, u"北京图书公司"_s}},
        {2, "hg", {u"北方书店"_s, u"北京图书公司"_s}},
        {3, "华", {u"华北"_s}},                  // standard: the name column itself
    };
    for (const Case& c : cases) {
        // Only the shared settings object changes. The form sees the new mode through it.
        settings.InputCodeMode = c.mode;
        // Setting the text alone must refresh the list; no key is pressed.
        form->EdtIME->setText(QString::fromUtf8(c.typed));
        QStringList got = listed();
        QStringList expected = c.names;
        // Both lists are sorted, so the test checks which names are listed but not their order.
        got.sort();
        expected.sort();
        EXPECT_EQ(got, expected) << c.mode << " " << c.typed;
    }
    EXPECT_FALSE(form->ResultColumn.isEmpty());
}

// The expected result is the row that "bj" finds under mode 0, checked after F6 has moved the mode
// to 1.
TEST_P(FrmImeTest, EnterPicksTheCurrentRowAndF6SwitchesTheMode)
{
    settings.InputCodeMode = 0;
    form->EdtIME->setText(u"bj"_s);
    QTest::keyClick(form->EdtIME, Qt::Key_F6);
    EXPECT_EQ(settings.InputCodeMode, 1);
    QTest::keyClick(form->EdtIME, Qt::Key_Return);
    EXPECT_EQ(IMEResult(), u"北京图书公司"_s);
    // Picking with Enter also hides the form.
    EXPECT_FALSE(form->isVisible());
}

TEST_P(FrmImeTest, TheOpenerReusesTheOpenFormAndIgnoresUnknownKeys)
{
    // An unknown key gives an empty string. No script is queued yet.
    EXPECT_TRUE(ShowIMEInput(u"IUnknown"_s, nullptr, u"b"_s).isEmpty());
    TModalScript script;
    // The next TFrmIME shown modally must be the instance made in SetUp, with the opener's text
    // already in its edit box. Enter then picks the row and closes it.
    script.then<TFrmIME>([this](TFrmIME* shown) {
        EXPECT_EQ(shown, form.data());
        EXPECT_EQ(shown->EdtIME->text(), u"hb"_s);
        QTest::keyClick(shown->EdtIME, Qt::Key_Return);
    });
    // SetUp showed the form non-modally; it is hidden so the opener shows it again, modally.
    form->hide();
    // Only 华北 has a code starting with "hb", so Enter returns its name.
    EXPECT_EQ(ShowIMEInput(u"ICName"_s, nullptr, u"hb"_s), u"华北"_s);
    // Checks that the scripted step ran, which means the form really was shown modally.
    EXPECT_TRUE(script.finished());
}

// Each TEST_P in this fixture runs once per database engine.
ZERDO_INSTANTIATE_ENGINES(FrmImeTest);
} // namespace
