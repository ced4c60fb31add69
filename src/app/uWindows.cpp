/*
 * Tells the main window what each of its entry names opens. Some entries get an MDI child type
 * through RegisterMdiChild, and others get a callable through RegisterOpener that usually runs a
 * modal dialog on the stack or calls a query launcher. The function also fills process-wide hooks
 * that other windows call later: the pickers' add action, the catalogue and reader lists' Excel
 * import and the reader cards. It also hands one callable to SetExitMaintenance. Most callables
 * capture `main` by reference, so the main window must outlive everything registered here.
 */
#include "uWindows.h"

#include "uBackupExit.h"
#include "uBookData.h"
#include "uBookDataEdit.h"
#include "uBookPreData.h"
#include "uBookPubData.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uChangePassword.h"
#include "uClearData.h"
#include "uFindBook.h"
#include "uFirstData.h"
#include "uImportData.h"
#include "uMagzData.h"
#include "uMagzDataEdit.h"
#include "uMagzDest.h"
#include "uMagzExccedlist.h"
#include "uMain.h"
#include "uOrderData.h"
#include "uParameter.h"
#include "uPrintBar.h"
#include "uPrintReaderCard.h"
#include "uQryBookDataS.h"
#include "uQryBorrow.h"
#include "uQryBorrowList.h"
#include "uQryBorrowOrder.h"
#include "uQryBorrowqS.h"
#include "uQryBorrowS.h"
#include "uQryDay.h"
#include "uQryMagzDataS.h"
#include "uReaderData.h"
#include "uReaderfine1.h"
#include "uReaderFirstData.h"
#include "uReaderTypeData.h"
#include "uRejectData.h"
#include "uReportExpr.h"
#include "uRightSet.h"
#include "uSortSet.h"
#include "uUpData.h"
#include "uVXGuard.h"

namespace {
// A statistics window shows only when its first counts could be read.
template <class T>
void showStatistics(QWidget* owner)
{
    // The dialog lives on the stack and is destroyed when the opener returns. exec runs only when
    // RunGuarded reports that OpenStatistics completed, so a failed read shows no empty window.
    T w(owner);
    if (RunGuarded([&w] { w.OpenStatistics(); }))
        w.exec();
}
} // namespace

void RegisterWindows(TFrmMain& main)
{
    // The main window's own entries (exit, change of operator, help, shortcut and about boxes,
    // screen lock) register themselves. The working windows follow here, one line each.
    main.RegisterMdiChild<TFrmBorrowBill>(QStringLiteral("NBorrow"));
    main.RegisterMdiChild<TFrmBorrowBill1>(QStringLiteral("NBorrowMagz"));
    main.RegisterMdiChild<TFrmBookExceedList>(QStringLiteral("BookExceedList"));
    main.RegisterMdiChild<TFrmMagzExceedList>(QStringLiteral("MagzExceedList"));
    main.RegisterMdiChild<TFrmBookPubData>(QStringLiteral("N21"));
    // The book catalogue, and the book picker's 增加 through its editor.
    main.RegisterMdiChild<TFrmBookData>(QStringLiteral("NBookSet"));
    // AddBook() returns the stored callable by reference, and this assignment installs what the
    // book picker runs. AddMode 1 is the editor's add mode, the same value RunEditor in the
    // catalogue list uses for a new row.
    TFrmFindBook::AddBook() = [](QWidget* parent) {
        TFrmBookDataEdit editor(parent);
        editor.AddMode = 1;
        editor.exec();
    };
    // The pre-catalogue.
    main.RegisterMdiChild<TFrmBookPreData>(QStringLiteral("NBookPreSet"));
    // The periodical catalogue, and the periodical picker's 增加 through its editor.
    main.RegisterMdiChild<TFrmMagzData>(QStringLiteral("NMagzSet"));
    // Same pattern for the periodical picker, with the periodical editor opened in add mode.
    TFrmFindMagz::AddMagz() = [](QWidget* parent) {
        TFrmMagzDataEdit editor(parent);
        editor.AddMode = 1;
        editor.exec();
    };
    main.RegisterMdiChild<TFrmBookShortData>(QStringLiteral("NBookShort"));
    main.RegisterMdiChild<TFrmMagzOrderData>(QStringLiteral("NMagzOrder"));
    main.RegisterMdiChild<TFrmBookRejectData>(QStringLiteral("NBookReject"));
    main.RegisterMdiChild<TFrmMagzRejectData>(QStringLiteral("NMagzReject"));
    main.RegisterMdiChild<TFrmFirstData>(QStringLiteral("NBookWordSet"));
    main.RegisterMdiChild<TFrmReaderData>(QStringLiteral("NReaderSet"));
    // Excel导入 of the book, periodical, pre-catalogue and reader lists: the import wizard over the
    // list's grid; each list reads its rows again afterwards.
    BookListOutputs().ImportExcel = [](TFrmCatalogueList& list) {
        // Each list's import passes "Share" and the list's own table, so the wizard writes into
        // the rows that list shows. BtExcelClick reads the rows again afterwards.
        ShowImportData(list, QStringLiteral("Share"), QStringLiteral("BookInfo"), QString());
    };
    MagzListOutputs().ImportExcel = [](TFrmCatalogueList& list) {
        ShowImportData(list, QStringLiteral("Share"), QStringLiteral("MagzInfo"), QString());
    };
    BookPreListOutputs().ImportExcel = [](TFrmCatalogueList& list) {
        ShowImportData(list, QStringLiteral("Share"), QStringLiteral("BookInfoPre"), QString());
    };
    // The reader list's hook takes a TFrmReaderData rather than a catalogue list, so it has its
    // own hook type.
    ReaderListOutputs().ImportExcel = [](TFrmReaderData& list) {
        ShowImportData(list, QStringLiteral("Share"), QStringLiteral("ReaderInfo"), QString());
    };
    main.RegisterMdiChild<TFrmReaderTypeData>(QStringLiteral("NReaderSortSet"));
    main.RegisterMdiChild<TFrmReaderFirstData>(QStringLiteral("NReaderWordSet"));
    // The two reservation entries differ only in the first argument given to ShowReservations.
    main.RegisterOpener(QStringLiteral("NDest"), [&main] { ShowReservations(false, {}, &main); });
    main.RegisterOpener(QStringLiteral("NDest1"), [&main] { ShowReservations(true, {}, &main); });
    main.RegisterOpener(QStringLiteral("NFine"), [&main] {
        TFrmReaderFine dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NFineMagz"), [&main] {
        TFrmReaderFine1 dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NBookSortSet"), [&main] {
        TFrmSortSet dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NOperatorRight"), [&main] {
        TFrmRightSet dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NChangePassword"), [&main] {
        TFrmChangePassword dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NParameter"), [&main] {
        TFrmParameter dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("Nupdate"), [&main] {
        TFrmUpData dlg(&main);
        dlg.exec();
    });
    // Backup and restore both work from the main window's ProgramFolder.
    main.RegisterOpener(QStringLiteral("NBackup"), [&main] { NBackupClick(main.ProgramFolder); });
    // The restored database may hold other rights for the operator: they apply at once.
    main.RegisterOpener(QStringLiteral("NRestore"), [&main] {
        // NRestoreClick receives a way to close the working windows. The rights are applied again
        // only when it returns true, so a cancelled or failed restore leaves them as they were.
        if (NRestoreClick(main.ProgramFolder, [&main] { return main.CloseWorkingWindows(); }))
            main.ApplyUserRights();
    });
    main.RegisterOpener(QStringLiteral("NCopa"), [] { NCopaClick(); });
    // This is not a menu entry: the main window keeps this one callable for its exit.
    main.SetExitMaintenance([&main] { ExitMaintenance(main.ProgramFolder); });
    main.RegisterOpener(QStringLiteral("NClearData"), [&main] {
        TFrmClearData dlg(&main);
        dlg.exec();
    });

    // The circulation queries of both report menus: a launcher asks its condition first; the
    // overdue lists and the day lists open on the business date.
    for (const bool periodical : {false, true}) {
        // `m` is "1" for periodicals and empty for books, so the operator query registers as
        // "NQryOperator" and "NQryOperator1". The other names do not follow that suffix pattern
        // (for example "NQtyLent" pairs with "NQryLent1"), so they are spelled out.
        const QString m = periodical ? QStringLiteral("1") : QString();
        // `periodical` is captured by value because the loop variable is gone once the loop ends.
        // Both menus share one launcher, which differs only by that flag.
        main.RegisterOpener(periodical ? QStringLiteral("NQryBorrow1") : QStringLiteral("NQryBorrow"),
                            [&main, periodical] { RunLoanQuery(TLoanQueryKind::Loans, periodical, &main); });
        main.RegisterOpener(periodical ? QStringLiteral("NQryLent1") : QStringLiteral("NQtyLent"),
                            [&main, periodical] { RunLoanQuery(TLoanQueryKind::Returns, periodical, &main); });
        main.RegisterOpener(QStringLiteral("NQryOperator") + m,
                            [&main, periodical] { RunLoanQuery(TLoanQueryKind::Operator, periodical, &main); });
        // The two ranking entries per menu differ only in RunRanking's first argument, true here
        // and false below.
        main.RegisterOpener(periodical ? QStringLiteral("NBorrowListq") : QStringLiteral("NBorrowList"),
                            [&main, periodical] { RunRanking(true, periodical, &main); });
        main.RegisterOpener(periodical ? QStringLiteral("NBorrowListq1") : QStringLiteral("NBorrowList1"),
                            [&main, periodical] { RunRanking(false, periodical, &main); });
    }
    main.RegisterOpener(QStringLiteral("NQryExcced"), [&main] {
        TFrmQryBorrowList window(&main);
        window.exec();
    });
    main.RegisterOpener(QStringLiteral("NQryExceed1"), [&main] {
        TFrmQryBorrowList1 window(&main);
        window.exec();
    });
    // Each row gives an entry name, the day list it opens and whether it is for periodicals. The
    // book entries are "NDay…" and the periodical ones are N37 to N40, with N40 for Lent and N39
    // for Reject.
    struct DayEntry {
        const char* entry;
        TDayList list;
        bool periodical;
    };
    // Each lambda copies its DayEntry, so the temporary initializer list may go away after the
    // loop. The Latin-1 names become QStrings only at registration.
    for (const DayEntry& d : {DayEntry{"NDayIn", TDayList::In, false}, DayEntry{"NDayBorrow", TDayList::Borrow, false},
                              DayEntry{"NDayLent", TDayList::Lent, false}, DayEntry{"NDayReject", TDayList::Reject, false},
                              DayEntry{"N37", TDayList::In, true}, DayEntry{"N38", TDayList::Borrow, true},
                              DayEntry{"N40", TDayList::Lent, true}, DayEntry{"N39", TDayList::Reject, true}})
        main.RegisterOpener(QString::fromLatin1(d.entry), [&main, d] { ShowDayList(d.list, d.periodical, &main); });
    // Statistics by class.
    main.RegisterOpener(QStringLiteral("NQryBookSort"), [&main] { showStatistics<TFrmQryBookDataS>(&main); });
    // showStatistics opens each of these only when its first counts could be read.
    main.RegisterOpener(QStringLiteral("NQryMagzSort"), [&main] { showStatistics<TFrmQryMagzDataS>(&main); });
    main.RegisterOpener(QStringLiteral("NQryBorrows"), [&main] { showStatistics<TFrmQryBorrowS>(&main); });
    main.RegisterOpener(QStringLiteral("NQryBorrowqs"), [&main] { showStatistics<TFrmQryBorrowqS>(&main); });
    // Reports and labels: the report functions are there before any report is built; the label
    // window; the reader list's cards.
    ReportFunctions();
    // The barcode label window is a plain modal dialog.
    main.RegisterOpener(QStringLiteral("NBarcode"), [&main] {
        TFrmPrintBar dlg(&main);
        dlg.exec();
    });
    // The reader list passes its own select, condition, order and row limit, so the cards cover
    // the same readers the list is set to show. The dialog is parented to the list.
    ReaderListOutputs().PrintCards = [](TFrmReaderData& list, const QString& select, const TSqlCondition& condition,
                                        const QString& orderBy, int maxRows) {
        TFrmPrintReaderCard dlg(select, condition, orderBy, maxRows, &list);
        dlg.exec();
    };
}
