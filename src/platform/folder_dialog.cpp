/*
 * Asks the installed dialog service for a folder; FolderPath changes only when one is confirmed,
 * so a cancel keeps its earlier value.
 */
#include "platform/folder_dialog.h"

#include "platform/messages.h"

bool TFolderDialog::Execute()
{
    auto chosen = Dialogs().ChooseFolder(owner_);
    if (!chosen)
        return false;
    FolderPath = *chosen;
    return true;
}
