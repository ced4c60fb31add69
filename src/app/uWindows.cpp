#include "uWindows.h"

#include "uBackupExit.h"
#include "uBookPubData.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uChangePassword.h"
#include "uClearData.h"
#include "uFirstData.h"
#include "uMagzDest.h"
#include "uMagzExccedlist.h"
#include "uMain.h"
#include "uParameter.h"
#include "uPrintBar.h"
#include "uPrintReaderCard.h"
#include "uReportExpr.h"
#include "uReaderfine1.h"
#include "uReaderFirstData.h"
#include "uReaderData.h"
#include "uReaderTypeData.h"
#include "uRightSet.h"
#include "uSortSet.h"
#include "uUpData.h"

void RegisterWindows(TFrmMain& main)
{
    // The main window's own entries (exit, change of operator, help, shortcut and about boxes,
    // screen lock) register themselves. The working windows follow here, one line each.
    main.RegisterMdiChild<TFrmBorrowBill>(QStringLiteral("NBorrow"));
    main.RegisterMdiChild<TFrmBorrowBill1>(QStringLiteral("NBorrowMagz"));
    main.RegisterMdiChild<TFrmBookExceedList>(QStringLiteral("BookExceedList"));
    main.RegisterMdiChild<TFrmMagzExceedList>(QStringLiteral("MagzExceedList"));
    main.RegisterMdiChild<TFrmBookPubData>(QStringLiteral("N21"));
    main.RegisterMdiChild<TFrmFirstData>(QStringLiteral("NBookWordSet"));
    main.RegisterMdiChild<TFrmReaderData>(QStringLiteral("NReaderSet"));
    // The reader list's Excel import: ReaderListOutputs() is filled here once the import wizard
    // exists; its button stays disabled until then.
    main.RegisterMdiChild<TFrmReaderTypeData>(QStringLiteral("NReaderSortSet"));
    main.RegisterMdiChild<TFrmReaderFirstData>(QStringLiteral("NReaderWordSet"));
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
    main.RegisterOpener(QStringLiteral("NBackup"), [&main] { NBackupClick(main.ProgramFolder); });
    // The restored database may hold other rights for the operator: they apply at once.
    main.RegisterOpener(QStringLiteral("NRestore"), [&main] {
        if (NRestoreClick(main.ProgramFolder, [&main] { return main.CloseWorkingWindows(); }))
            main.ApplyUserRights();
    });
    main.RegisterOpener(QStringLiteral("NCopa"), [] { NCopaClick(); });
    main.SetExitMaintenance([&main] { ExitMaintenance(main.ProgramFolder); });
    main.RegisterOpener(QStringLiteral("NClearData"), [&main] {
        TFrmClearData dlg(&main);
        dlg.exec();
    });

    // Reports and labels: the report functions are there before any report is built; the label
    // window; the reader list's cards.
    ReportFunctions();
    main.RegisterOpener(QStringLiteral("NBarcode"), [&main] {
        TFrmPrintBar dlg(&main);
        dlg.exec();
    });
    ReaderListOutputs().PrintCards = [](TFrmReaderData& list, const QString& select, const TSqlCondition& condition,
                                        const QString& orderBy) {
        TFrmPrintReaderCard dlg(select, condition, orderBy, &list);
        dlg.exec();
    };
}
