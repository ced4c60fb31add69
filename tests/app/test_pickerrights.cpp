// The class tree and the reader type editor reached from other windows: every window that asks
// for a class opens the class tree, and the reader editor's type picker opens the type editor.
// An operator without the right chooses there and changes nothing; one holding it adds.

#include "MainWindowFixture.h"
#include "uAppSession.h"
#include "uBookCond.h"
#include "uBookData.h"
#include "uBookDataEdit.h"
#include "uBookPreData.h"
#include "uFindReaderSort.h"
#include "uMagzCond.h"
#include "uMagzData.h"
#include "uMagzDataEdit.h"
#include "uOrderCond.h"
#include "uOrderDataEdit.h"
#include "uQryBookDataS.h"
#include "uQryBorrowS.h"
#include "uQryBorrowqS.h"
#include "uQryMagzDataS.h"
#include "uReaderDataEdit.h"
#include "uReaderTypeDataEdit.h"
#include "uSeedData.h"
#include "uSortSet.h"
#include "uSortSetEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
// An operator and whether he holds the right the picker's editing needs.
struct TOperatorCase {
    const char* code;
    bool mayChange;
};
// zhang holds every right but 图书类别 and 读者类别; the administrator holds them all.
const TOperatorCase kOperators[] = {{"zhang", false}, {"Admin", true}};

class PickerRightsTest : public MainWindowTest {
public:
    // Keeps a window shown for the rest of the case.
    template <class T>
    T* show(T* w)
    {
        windows.emplace_back(w);
        ShowActive(*w);
        return w;
    }
    // The working window an entry of the main window opens.
    template <class T>
    T* open(const QString& entry)
    {
        main->RunOpener(entry);
        QMdiSubWindow* active = main->MdiClient->activeSubWindow();
        return active ? qobject_cast<T*>(active->widget()) : nullptr;
    }

protected:
    void seed() override
    {
        addOperator(u"zhang"_s, u"张三"_s, QString());
        for (int id = 0; id < TSeedData::RightCount; ++id)
            db().exec(u"INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"_s, {id, id != 1 && id != 4});
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit) VALUES ('学生', 5, 30, 1, ?)"_s, {false});
        db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '张三', '学生')"_s);
    }
    void TearDown() override
    {
        windows.clear();
        MainWindowTest::TearDown();
    }

    // Signs `code` in: a main window with his rights.
    void signIn(const QString& code)
    {
        windows.clear();
        AppSession().operatorCode = code;
        makeMain();
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }

    std::vector<std::unique_ptr<QWidget>> windows;
};

// A window that asks for a class: shows it and returns what opens its class tree (a click on
// its button, or its key).
struct TClassPath {
    const char* what;
    std::function<std::function<void()>(PickerRightsTest&)> open;
};

template <class T>
std::function<void()> ClickOn(T* w, QToolButton* T::*button)
{
    return [w, button] { QTest::mouseClick(w->*button, Qt::LeftButton); };
}

template <class T>
TClassPath EditorPath(const char* what)
{
    return {what, [](PickerRightsTest& t) {
                auto* dlg = new T;
                dlg->AddMode = 1;
                return ClickOn<T>(t.show(dlg), &T::SpeedButton1);
            }};
}

template <class T>
TClassPath DialogPath(const char* what, QToolButton* T::*button)
{
    return {what, [button](PickerRightsTest& t) { return ClickOn<T>(t.show(new T), button); }};
}

// F5 in the class box of a statistics window.
template <class T>
TClassPath StatisticsPath(const char* what)
{
    return {what, [](PickerRightsTest& t) {
                T* w = t.show(new T);
                return std::function<void()>([w] {
                    w->EditSort->setFocus();
                    QTest::keyClick(w->EditSort, Qt::Key_F5);
                });
            }};
}

template <class T>
TClassPath ListPath(const char* what, const char* entry)
{
    return {what, [entry](PickerRightsTest& t) {
                T* w = t.open<T>(QString::fromLatin1(entry));
                EXPECT_NE(w, nullptr) << entry;
                return w ? ClickOn<TFrmCatalogueList>(w, &TFrmCatalogueList::SbtSort) : std::function<void()>([] {});
            }};
}

const QList<TClassPath>& ClassPaths()
{
    static const QList<TClassPath> paths{
        ListPath<TFrmBookData>("图书编目", "NBookSet"),
        ListPath<TFrmMagzData>("期刊编目", "NMagzSet"),
        ListPath<TFrmBookPreData>("图书预编", "NBookPreSet"),
        EditorPath<TFrmBookDataEdit>("图书编目的编辑窗口"),
        EditorPath<TFrmMagzDataEdit>("期刊编目的编辑窗口"),
        EditorPath<TFrmBookShortDataEdit>("图书征订的编辑窗口"),
        EditorPath<TFrmMagzOrderDataEdit>("期刊征订的编辑窗口"),
        DialogPath<TFrmBookCond>("图书查询条件", &TFrmBookCond::SbtSort),
        DialogPath<TFrmMagzCond>("期刊查询条件", &TFrmMagzCond::SbtSort),
        DialogPath<TFrmBookShortCond>("图书征订查询条件", &TFrmBookShortCond::SbtSort),
        DialogPath<TFrmMagzOrderCond>("期刊征订查询条件", &TFrmMagzOrderCond::SbtSort),
        StatisticsPath<TFrmQryBookDataS>("图书分类统计"),
        StatisticsPath<TFrmQryMagzDataS>("期刊分类统计"),
        StatisticsPath<TFrmQryBorrowS>("图书借还分类统计"),
        StatisticsPath<TFrmQryBorrowqS>("期刊借还分类统计"),
    };
    return paths;
}
} // namespace

TEST_P(PickerRightsTest, EveryClassPickerChangesClassesOnlyForAnOperatorWithTheRight)
{
    for (const TOperatorCase& op : kOperators) {
        signIn(QString::fromLatin1(op.code));
        int n = 0;
        for (const TClassPath& path : ClassPaths()) {
            SCOPED_TRACE(std::string(op.code) + " " + path.what);
            const int classes = count(u"SELECT count(*) FROM Type"_s);
            const QString code = u"新%1"_s.arg(++n);
            const std::function<void()> openTree = path.open(*this);
            bool shown = false;
            bool editorOpened = false;
            TModalScript script;
            script.then<TFrmSortSet>([&](TFrmSortSet* tree) {
                shown = true;
                EXPECT_EQ(tree->MayChangeClasses(), op.mayChange);
                for (QToolButton* b : {tree->TbtAdd, tree->TbtEdit, tree->TbtDelete})
                    EXPECT_EQ(b->isEnabled(), op.mayChange) << b->objectName().toStdString();
                // The class dialog, should anything open it; the administrator adds a class.
                TModalScript inner;
                inner.then<TFrmSortSetEdit>([&](TFrmSortSetEdit* edit) {
                    editorOpened = true;
                    edit->EditCode->setText(code);
                    edit->EditName->setText(u"新类"_s);
                    QTest::mouseClick(edit->BtOk, Qt::LeftButton);
                });
                QTest::mouseClick(tree->TbtAdd, Qt::LeftButton);
                if (!op.mayChange) {
                    // On the root nothing can be renamed or deleted: go to a class first.
                    QTreeWidgetItem* first = tree->Tvtemp->topLevelItem(0)->child(0);
                    tree->Tvtemp->setCurrentItem(first);
                    for (QToolButton* b : {tree->TbtEdit, tree->TbtDelete})
                        QTest::mouseClick(b, Qt::LeftButton);
                }
                QCoreApplication::processEvents();
                QTest::mouseClick(tree->TbtExit, Qt::LeftButton);
            });
            openTree();
            EXPECT_TRUE(shown);
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
            EXPECT_EQ(editorOpened, op.mayChange);
            EXPECT_EQ(count(u"SELECT count(*) FROM Type"_s), classes + (op.mayChange ? 1 : 0));
            EXPECT_EQ(count(u"SELECT count(*) FROM Type WHERE SortCode = '%1'"_s.arg(code)), op.mayChange ? 1 : 0);
            EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
            seam.clear();
            windows.clear();
        }
        // The menu entry of the tree follows the same right.
        EXPECT_EQ(main->Entry(u"NBookSortSet"_s)->isEnabled(), op.mayChange);
    }
}

TEST_P(PickerRightsTest, TheReaderEditorsTypePickerAddsTypesOnlyForAnOperatorWithTheRight)
{
    struct Path {
        const char* what;
        bool edit;   // the editor edits R1 (else it adds a reader)
        bool key;    // F5 in the type box (else a click on its button)
    };
    const Path paths[] = {{"新增读者, 按钮", false, false}, {"修改读者, F5", true, true}};
    for (const TOperatorCase& op : kOperators) {
        signIn(QString::fromLatin1(op.code));
        int n = 0;
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(op.code) + " " + path.what);
            const QString type = u"访客%1"_s.arg(++n);
            auto* dlg = new TFrmReaderDataEdit;
            if (path.edit) {
                dlg->AddMode = 2;
                dlg->KeyField = u"Code"_s;
                dlg->KeyValue = u"R1"_s;
            }
            show(dlg);
            bool editorOpened = false;
            TModalScript script;
            script.then<TFrmFindReaderSort>([&](TFrmFindReaderSort* picker) {
                EXPECT_EQ(picker->BtAdd->isEnabled(), op.mayChange);
                const int rows = picker->Rows()->rowCount();
                TModalScript inner;
                inner.then<TFrmReaderTypeDataEdit>([&](TFrmReaderTypeDataEdit* edit) {
                    editorOpened = true;
                    edit->EditCode->setText(type);
                    QTest::mouseClick(edit->BtSaveExit, Qt::LeftButton);
                });
                QTest::mouseClick(picker->BtAdd, Qt::LeftButton);
                QCoreApplication::processEvents();
                EXPECT_EQ(picker->Rows()->rowCount(), rows + (op.mayChange ? 1 : 0));
                // Choosing works for everyone: 学生 is the first type either way.
                picker->DBGrid1->setFocus();
                picker->DBGrid1->setCurrentIndex(picker->Rows()->index(0, picker->FieldColumn(u"Code"_s)));
                QTest::mouseClick(picker->BtConfirm, Qt::LeftButton);
            });
            if (path.key) {
                dlg->EditSort->setFocus();
                QTest::keyClick(dlg->EditSort, Qt::Key_F5);
            } else {
                QTest::mouseClick(dlg->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
            }
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
            EXPECT_EQ(editorOpened, op.mayChange);
            EXPECT_EQ(dlg->EditSort->text(), u"学生"_s);
            EXPECT_EQ(count(u"SELECT count(*) FROM ReaderType WHERE Code = '%1'"_s.arg(type)), op.mayChange ? 1 : 0);
            EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
            seam.clear();
            windows.clear();
        }
        EXPECT_EQ(main->Entry(u"NReaderSortSet"_s)->isEnabled(), op.mayChange);
    }
}

ZERDO_INSTANTIATE_ENGINES(PickerRightsTest);
