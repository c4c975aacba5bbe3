// The wizard branch of the run sequence: the page entries of the planned pages, the header bitmap
// and the palettes, the frame's run, and the release of what was made for it.
#include "wizard_frame.h"

#include "page_set.h"
#include "resource_ids.h"
#include "run_state.h"
#include "wizard_bitmaps.h"
#include "wizard_pages.h"
#include "wizard_sheet.h"

namespace {

// The page routine of each page the run sequence plans; the destination pages share one.
DLGPROC RoutineOf(unsigned dialog) {
    switch (dialog) {
    case IDD_WELCOME:
        return WelcomePageProc;
    case IDD_LICENCE:
        return LicencePageProc;
    case IDD_PROGRESS:
        return ProgressPageProc;
    case IDD_FINISH:
        return FinishPageProc;
    case IDD_PASSWORD:
        return PasswordPageProc;
    default: // IDD_FOLDER, IDD_FOLDER_CHOICE
        return DestinationPageProc;
    }
}

} // namespace

int RunWizard(const WizardPage* pages, int count) {
    if (count <= 0 || count > kMaxWizardPages) return zv::WIZARD_FAILED;
    PageEntry entries[kMaxWizardPages] = {};
    for (int i = 0; i < count; ++i)
        BuildPageEntry(&entries[i], pages[i].Dialog, RoutineOf(pages[i].Dialog), pages[i].Style);
    HBITMAP header = static_cast<HBITMAP>(LoadImageA(gRunState.Module, MAKEINTRESOURCEA(IDB_HEADER_IMAGE),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    WizardDescription description{
        gRunState.Module, static_cast<std::uint32_t>(count),  entries, 0, FrameRoutine,
        header,           PaletteFromBitmap(IDB_HEADER_IMAGE)};
    gSideImagePalette = PaletteFromBitmap(IDB_SIDE_IMAGE);
    const std::int32_t result = RunWizard(&description);
    for (int i = 0; i < count; ++i)
        ReleasePageEntry(&entries[i]);
    if (header) DeleteObject(header);
    return result;
}
