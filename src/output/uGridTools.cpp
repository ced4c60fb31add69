/*
 * Fills the shared tool table (VXTools) with the output library's RTF writer, export and column
 * dialogs, date picker and chart, adapting each widget argument to a grid.
 */
#include "uGridTools.h"

#include "uRtfWriter.h"
#include "uVXDBGDlg.h"
#include "uVXDBGrid.h"
#include "uVXdbgridChart.h"
#include "uVXSetQueryDate.h"
#include "uVXTools.h"
#include "uVXTranOut.h"

void InstallGridTools()
{
    TVXTools& tools = VXTools();
    tools.NewWordDocument = [] { return std::unique_ptr<TVXDocumentWriter>(std::make_unique<TRtfDocument>()); };
    // qobject_cast gives null for any widget that is not a TVXCustomDBGrid, and that null is
    // passed on unchanged.
    tools.ShowExportDialog = [](QWidget* grid) { ShowExportDialog(qobject_cast<TVXCustomDBGrid*>(grid)); };
    tools.ShowGridColumnsDialog = [](QWidget* grid, int page) {
        ShowGridColumnsDialog(qobject_cast<TVXCustomDBGrid*>(grid), page);
    };
    tools.ShowDatePicker = [](TField* field, QWidget* control) { ShowDatePicker(field, control); };
    tools.ShowGridChart = &ShowGridChart;
}
