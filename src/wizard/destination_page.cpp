// The destination pages, one routine for both variants: the plain folder page (dialog 1002) asks
// for a folder; the choice page (dialog 1007) first asks whether to extract into a temporary folder
// or into the folder below. On Next the folder is checked: a missing folder is made with its
// parents, a missing drive is refused with message 52 and a folder that cannot be made with message
// 312, and the page stays until the folder is acceptable. Destination and UseTempFolder are written
// on Next only, so Back and forward find the page as the user left it.
#include <windows.h>

#include <shlobj.h>

#include "file_routines.h"
#include "folder_choice.h"
#include "frame_protocol.h"
#include "path_routines.h"
#include "resource_ids.h"
#include "run_state.h"
#include "show_message.h"
#include "white_space.h"
#include "wizard_pages.h"

static_assert(IDC_FOLDER_EDIT == IDC_CHOICE_EDIT && IDC_FOLDER_BROWSE == IDC_CHOICE_BROWSE,
              "both variants share the folder field and the browse button");

namespace {

// The field holds what a path buffer holds: at most 259 characters.
constexpr WPARAM kFolderFieldLimit = zv::kPathBufferSize - 1;

// The class of a folder text (zv::FolderClass): the text is trimmed for the test, a drive letter with
// its colon asks for the drive's root, and the system's attributes tell whether it exists.
int ClassifyFolder(const char* text) {
    char query[zv::kPathBufferSize];
    const bool driveRoot = zv::FolderQueryPath(text, query);
    return zv::FolderClassOf(driveRoot, GetFileAttributesA(query) != INVALID_FILE_ATTRIBUTES);
}

// The system's folder browser, starting at its own default place; a chosen folder replaces the
// text of `field`, a cancelled browser leaves it. The scratch text is also the browser's display-name
// buffer. Answers whether a folder was chosen.
bool BrowseForFolder(HWND page, int field) {
    char* path = gRunState.ScratchText;
    GetDlgItemTextA(page, field, path, zv::kPathBufferSize);
    BROWSEINFOA browse = {};
    browse.hwndOwner = page;
    browse.pszDisplayName = path;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (!chosen) return false;
    if (SHGetPathFromIDListA(chosen, path)) SetDlgItemTextA(page, field, path);
    IMalloc* allocator;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(chosen);
        allocator->Release();
    }
    return true;
}

// The folder field and the browse button of the choice page; its label keeps its state.
void SetFolderControlsEnabled(HWND page, BOOL on) {
    EnableWindow(GetDlgItem(page, IDC_CHOICE_EDIT), on);
    EnableWindow(GetDlgItem(page, IDC_CHOICE_BROWSE), on);
}

bool IsChoicePage(HWND page) {
    return GetDlgItem(page, IDC_CHOICE_TEMP) != nullptr;
}

void InitialisePage(HWND page) {
    const bool choice = IsChoicePage(page);
    SendDlgItemMessageA(page, IDC_FOLDER_EDIT, EM_LIMITTEXT, kFolderFieldLimit, 0);
    if (const char* destination = gPackageHeader.Destination) {
        SetDlgItemTextA(page, IDC_FOLDER_EDIT, destination);
        if (choice) {
            const bool temporary = gPackageHeader.UseTempFolder != 0;
            CheckDlgButton(page, temporary ? IDC_CHOICE_TEMP : IDC_CHOICE_FOLDER, BST_CHECKED);
            if (temporary) SetFolderControlsEnabled(page, FALSE);
        }
    }
    SetPageTexts(page, choice ? IDD_FOLDER_CHOICE : IDD_FOLDER, 1);
}

// Next: 0 goes on, kStayOnPage keeps the page. The temporary choice is taken without looking at the
// field. Otherwise the field becomes Destination and is checked. A missing folder is made unless the
// extraction goes to the temporary folder anyway (the plain page under /d). Destination is the field
// without the white space around it (the field keeps it): the folder that was checked and made is
// the one the files go to, where "  C:\Out" as typed would be taken for a relative name and fail.
LONG CheckFolderOnNext(HWND page) {
    zv::PackageHeader& header = gPackageHeader;
    if (IsChoicePage(page)) {
        if (IsDlgButtonChecked(page, IDC_CHOICE_TEMP) == BST_CHECKED) {
            header.UseTempFolder = 1;
            return 0;
        }
        header.UseTempFolder = 0;
        if (IsDlgButtonChecked(page, IDC_CHOICE_FOLDER) != BST_CHECKED) return zv::kStayOnPage;
    }
    if (!header.Destination) header.Destination = static_cast<char*>(MemAlloc(zv::kPathBufferSize));
    if (!header.Destination) return zv::kStayOnPage;
    GetDlgItemTextA(page, IDC_FOLDER_EDIT, header.Destination, zv::kPathBufferSize);
    TrimLeadingWhiteSpace(header.Destination);
    TrimTrailingWhiteSpace(header.Destination);
    switch (ClassifyFolder(header.Destination)) {
    case zv::FOLDER_CLASS_MISSING:
        if (header.UseTempFolder || CreateFolderPath(header.Destination) == FOLDER_READY) return 0;
        ShowMessage(page, IDS_FOLDER_NOT_CREATED, IDS_PRODUCT_NAME, MB_OK);
        return zv::kStayOnPage;
    case zv::FOLDER_CLASS_NO_DRIVE:
        ShowMessage(page, zv::RUN_NO_SUCH_DRIVE, IDS_PRODUCT_NAME, MB_ICONERROR);
        return zv::kStayOnPage;
    default:
        return 0;
    }
}

} // namespace

INT_PTR CALLBACK DestinationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitialisePage(page);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FOLDER_BROWSE:
            BrowseForFolder(page, IDC_FOLDER_EDIT);
            break;
        case IDC_CHOICE_TEMP:
            SetFolderControlsEnabled(page, FALSE);
            break;
        case IDC_CHOICE_FOLDER:
            // On the plain page 101 is the introduction, a static that sends nothing.
            SetFolderControlsEnabled(page, TRUE);
            break;
        }
        return 0;
    case WM_NOTIFY: {
        auto* notice = reinterpret_cast<PageNotice*>(lParam);
        switch (notice->Code) {
        case zv::NOTICE_SET_ACTIVE:
            // Back unless this is the only page before the progress page.
            PostMessageA(notice->Frame, PSM_SETWIZBUTTONS, 0,
                         PSWIZB_NEXT | (gRunState.PageFlags != PAGE_FLAG_DESTINATION ? PSWIZB_BACK : 0));
            return 0;
        case zv::NOTICE_WIZ_NEXT:
            notice->Result = CheckFolderOnNext(page);
            return notice->Result != 0;
        case zv::NOTICE_QUERY_CANCEL:
            gRunState.Cancelled = true;
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}
