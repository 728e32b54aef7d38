// The build's step that writes the list of picture sizes into a pictures
// folder (platform/render/picture_list.h), so that a start knows every
// picture without reading it.
//
//   picture_sizes FOLDER
#include <cstdio>
#include <string>

#include "platform/render/picture_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_sizes FOLDER\n");
    return 2;
  }
  std::string error;
  int count = 0;
  if (!rt::render_detail::writePictureList(argv[1], &error, &count)) {
    std::fprintf(stderr, "picture_sizes: %s\n", error.c_str());
    return 1;
  }
  std::printf("picture sizes: %d pictures in %s/%s\n", count, argv[1], rt::render_detail::kPictureListFile);
  return 0;
}
