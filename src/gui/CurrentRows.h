#pragma once
// The rows the configuration dialogs work on, handed from the list window to
// the dialog it opens: 0 is a new supplier, or no category.

namespace tarnwell::gui {

inline int CurrentSupplierId = 0;
inline int CurrentCategoryId = 0;

}  // namespace tarnwell::gui
