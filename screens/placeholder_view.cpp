/*
 * Builds the component's type description on the first call and reuses it.
 */
#include "screens/placeholder_view.h"

namespace game {

const rt::TypeInfo& PlaceholderView::staticType() {
  static const rt::TypeInfo info = rt::TypeBuilder<PlaceholderView>("PlaceholderView").build();
  return info;
}

}  // namespace game
