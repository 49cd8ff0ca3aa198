#pragma once

namespace helmwise {

/// Removes what writes of ours that were cut short have left beside the files that they were to replace: the clients'
/// and our own. Looks only into the folders where we write, and into none below them, and beside the file that a link
/// in them leads to, where a write through the link drafts.
void remove_abandoned_drafts();

} // namespace helmwise
