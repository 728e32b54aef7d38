// Says a line each time its object comes into view: a popup's instruction
// ("Tap the bugs away!") spoken for a child who cannot read yet. The line
// goes through the sound manager's voice, so it obeys the voice switches and
// cuts (or is cut by) any other spoken line. Template:
//   {"type": "SpokenLine", "fields": {"line": "voice-popup-bugs"}}
#pragma once

#include "platform/audio/audio.h"
#include "platform/scene/type_builder.h"

namespace game {

class SpokenLine : public rt::Component {
  RT_COMPONENT(SpokenLine)
 public:
  rt::ClipRef line;

  void becameActive() override;
};

}  // namespace game
