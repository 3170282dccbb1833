// Writes Emberhall's scene data: the models, pictures, clock pictures, the
// crackle sound and the scene description.
//   make_scene_data <folder> [<preview folder>]
#include <cstdio>
#include <exception>
#include <string>

#include "ClockPictures.h"
#include "Crackle.h"
#include "Description.h"
#include "Models.h"
#include "Previews.h"
#include "Textures.h"
#include "platform/Files.h"

using namespace scenedata;

namespace {

// Joins Folder and Name with a slash and replaces that file's contents with Text.
void Write(const std::string& Folder, const std::string& Name, const std::string& Text) {
  emberhall::ReplaceFileContents(Folder + "/" + Name, Text);
}

void MakeAll(const std::string& Out, const std::string& Previews) {
  // Each model is written as its own file; previews are made only when a preview folder was given.
  const std::vector<TModel> models = MakeModels();
  for (const TModel& model : models) {
    Write(Out, model.FileName, ModelText(model));
    if (Previews.empty()) continue;
    // The preview copy gets the objects of every model whose FileName equals this model's ShownIn,
    // inserted ahead of its own, while the written file keeps only its own objects.
    TModel shown = model;
    for (const TModel& outer : models)
      if (outer.FileName == model.ShownIn) shown.Objects.insert(shown.Objects.begin(), outer.Objects.begin(), outer.Objects.end());
    emberhall::SaveBitmapJPEG(Previews + "/" + model.FileName + ".jpg", ModelPreview(shown), 92);
  }
  // The pictures are rendered at the default 256 columns, so each repeats seamlessly.
  emberhall::SaveBitmapJPEG(Out + "/Kirpic1.jpg", RedBricks(), 90);
  emberhall::SaveBitmapJPEG(Out + "/Kirpic2.jpg", BuffBricks(), 90);
  emberhall::SaveBitmapJPEG(Out + "/kamni.jpg", Stones(), 90);
  emberhall::SaveBitmapJPEG(Out + "/FLAME.jpg", DarkFlame(), 90);
  emberhall::SaveBitmapJPEG(Out + "/bark.jpg", Bark(), 90);
  emberhall::SaveBitmapJPEG(Out + "/logend.jpg", LogEnd(), 90);
  emberhall::SaveBitmapJPEG(Out + "/embers.jpg", Embers(), 90);
  // MakeClockPictures fills both bitmaps, which are saved as BMP rather than JPEG.
  emberhall::TBitmap clock, mask;
  MakeClockPictures(clock, mask);
  emberhall::SaveBitmapBMP(Out + "/clock.bmp", clock);
  emberhall::SaveBitmapBMP(Out + "/ClockA.bmp", mask);
  if (!Previews.empty()) emberhall::SaveBitmapJPEG(Previews + "/clock.jpg", Expand(clock), 95);
  Write(Out, "fireplace.wav", WaveFile(CrackleSamples()));
  Write(Out, "fireplace.gsc", FireplaceDescription());
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for a wrong argument count, 1 when MakeAll throws, 0 on success.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_scene_data <folder> [<preview folder>]\n");
    return 2;
  }
  try {
    // An empty preview folder turns every preview off.
    MakeAll(argv[1], argc == 3 ? argv[2] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_scene_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
