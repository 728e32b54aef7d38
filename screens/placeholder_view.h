// Marks the root of a view whose screen is still to be built. It does
// nothing; the template around it shows a "Coming soon" card.
#pragma once

#include "platform/scene/type_builder.h"

namespace game {

class PlaceholderView : public rt::Component {
  RT_COMPONENT(PlaceholderView)
};

}  // namespace game
