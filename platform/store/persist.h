// Files written into the data folder reach lasting storage: on the desktop
// the file system already is; in the browser the data folder lives in
// memory over the browser's own storage, which is brought up to date soon
// after each write (several writes in a row are copied once).
#pragma once

namespace rt {

void filesChanged();

}  // namespace rt
