#pragma once
// What the user can do to the chosen files; run by FilesPaneState::run.

namespace pellara {

enum class FileAction {
    open,
    openTerminal,
    preview,
    airdrop,
    rename,
    copy,
    copyPath,
    cut,
    trash,
    deletePermanently,
    newFolder,
    newFile,
    paste,
    selectAll,
    undo,
};

} // namespace pellara
