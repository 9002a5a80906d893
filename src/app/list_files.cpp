/*
 * Sets the shared gFolder and gMask, then lists the folder under the hourglass. A thrown Exception
 * becomes the listing's error, which is shown only after the cursor is restored.
 */
#include "app/list_files.h"

#include "app/listing.h"
#include "app/wait_cursor.h"
#include "platform/exception.h"
#include "platform/messages.h"
#include "settings/options.h"

std::vector<std::string> ListFiles(const std::string& Folder, const std::string& Mask)
{
    gFolder = Folder + "/";
    gMask = Mask;

    FolderListing listing;
    WaitCursor wait;
    try {
        listing = ListFolder(gFolder, gMask);
    } catch (const Exception& e) {
        listing.error = e.what();
    }
    wait.Restore();
    if (listing.error)
        ShowMessage(MsgKind::Error, *listing.error);
    return listing.names;
}
