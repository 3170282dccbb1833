// Scene textures without a rendering context: the GL textures' pixel
// buffers are filled but nothing is sent to OpenGL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gl/GLContext.h"
#include "platform/PictureFiles.h"
#include "platform/SysUtils.h"
#include "scene/ResourceLoader.h"
#include "scene/SceneTextures.h"
#include "support/TestSupport.h"

namespace emberhall {
namespace {

// Uses the defaulted operator==, so expected colours and the magenta key can be compared directly.
struct TRGB {
  uint8_t R, G, B;
  bool operator==(const TRGB&) const = default;
};

// Builds a 24-bit bitmap row by row from y = 0, three bytes per pixel in B, G, R order with
// nothing between rows. The texture tests treat row 0 as the top, since texture row 0 shows
// picture row H - 1.
TBitmap Colour(int W, int H, const std::function<TRGB(int, int)>& Pixel) {
  TBitmap b;
  b.Width = W;
  b.Height = H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TRGB c = Pixel(x, y);
      b.Pixels.insert(b.Pixels.end(), {c.B, c.G, c.R});
    }
  return b;
}

// The same picture with a palette: every distinct colour gets an index.
TBitmap Indexed(const TBitmap& C) {
  TBitmap b;
  b.Width = C.Width;
  b.Height = C.Height;
  b.Palette.emplace();
  int used = 0;
  // Each pixel's colour is searched among the entries used so far and appended at index used when
  // it is new. Indices therefore follow first appearance, and the palette colour is built from the
  // pixel's bytes at offsets 2, 1, 0 because they are stored B, G, R.
  for (size_t i = 0; i < C.Pixels.size(); i += 3) {
    const TPaletteColor c{C.Pixels[i + 2], C.Pixels[i + 1], C.Pixels[i]};
    int index = 0;
    while (index < used && (*b.Palette)[static_cast<size_t>(index)] != c) ++index;
    if (index == used) (*b.Palette)[static_cast<size_t>(used++)] = c;
    b.Pixels.push_back(static_cast<uint8_t>(index));
  }
  return b;
}

class SceneTextures : public ::testing::Test {
 protected:
  // The scene gets an OpenGL object that is never started. List is added before its Path is set,
  // and Path ends in '/' because file names are joined to it without a separator.
  void SetUp() override {
    RegisterSceneClasses();
    Scene.OpenGL = &OpenGL;
    List = new TSceneTextureList();
    List->Name = "Textures";
    Scene.AddItem(List);
    List->Path = Dir.Path() + "/";
  }
  void TearDown() override { Scene.FreeAll(); }

  // Texture pixel (x, y) as blue, green, red[, alpha].
  std::vector<int> TexturePixel(const TSceneTexture* T, int X, int Y) {
    // GetRow gives the start of the row and BytesPerPixel the step, so the vector holds three
    // values, or four with alpha.
    const uint8_t* p = T->Texture->GetRow(Y) + X * T->Texture->BytesPerPixel;
    return std::vector<int>(p, p + T->Texture->BytesPerPixel);
  }

  test::TTempDir Dir;
  TCustomOpenGL OpenGL;  // never started: the lists work without a context
  TMainScene Scene;
  TSceneTextureList* List = nullptr;
};

TEST_F(SceneTextures, TheReductionFollowsQualityAndOnlyTheWidth) {
  struct TCase {
    int32_t Width;
    TTextureQuality Quality;
    int32_t Reduction;
  };
  const TCase cases[] = {{256, tqHigh, 1}, {256, tqMedium, 2}, {256, tqLow, 4}, {48, tqMedium, 1},
                         {16, tqLow, 1},   {31, tqLow, 1},     {64, tqLow, 2},  {100, tqLow, 3}};
  // The cases fit the quality's factor, 1, 2 or 4 for High, Medium and Low, limited to Width / 32
  // and never below 1. For example, 100 at tqLow gives min(4, 3) = 3 and 31 gives 1. The height
  // plays no part.
  for (const TCase& c : cases) EXPECT_EQ(ReductionFor(c.Width, c.Quality), c.Reduction) << c.Width << " " << c.Quality;

  // Through the loading: 256 x 256 at each quality, and a wide, low picture.
  SaveBitmapBMP(Dir.File("square.bmp"), Colour(256, 256, [](int x, int y) { return TRGB{uint8_t(x), uint8_t(y), 0}; }));
  // The wide picture is 256 by 32, so its width allows 4 at tqLow. The height is divided by the
  // same 4, giving 64 by 8.
  SaveBitmapBMP(Dir.File("wide.bmp"), Colour(256, 32, [](int, int) { return TRGB{1, 2, 3}; }));
  const std::tuple<const char*, TTextureQuality, int, int> loads[] = {{"square.bmp", tqHigh, 256, 256},
                                                                      {"square.bmp", tqMedium, 128, 128},
                                                                      {"square.bmp", tqLow, 64, 64},
                                                                      {"wide.bmp", tqLow, 64, 8}};
  for (const auto& [file, quality, w, h] : loads) {
    List->Quality = quality;
    TSceneTexture texture;
    texture.Name = "T";
    List->AddItem(&texture);
    texture.TextureName = List->Path + file;
    // Prepare reads the file named by TextureName and fills the texture at the list's Quality.
    texture.Prepare();
    EXPECT_EQ(texture.Texture->Width, w) << file << " " << quality;
    EXPECT_EQ(texture.Texture->Height, h) << file << " " << quality;
    // Nearest samples of every Reduction-th pixel, bottom row first.
    const int step = 256 / w;
    if (h == w) {
      EXPECT_EQ(TexturePixel(&texture, 3, 0), (std::vector<int>{0, (h - 1) * step, 3 * step}));
    }
  }
}

TEST_F(SceneTextures, ASpriteIsTransparentWhereItsTopLeftColourIs) {
  // The top-left pixel (0, 0) has x + y = 0 and so is magenta, which makes magenta the key colour;
  // every pixel with x + y divisible by 3 is magenta as well.
  const TRGB magenta{255, 0, 255};
  auto picture = [&](int x, int y) { return (x + y) % 3 == 0 ? magenta : TRGB{uint8_t(x * 30), 40, uint8_t(y * 30)}; };
  SaveBitmapBMP(Dir.File("sprite.bmp"), Colour(8, 8, picture));
  TSceneTexture* t = List->AddSpriteTexture("sprite.bmp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, "sprite.bmp");
  // The mask drops the top byte, so only the colour part of SpriteColor is compared.
  EXPECT_EQ(t->SpriteColor & 0xFFFFFF, PackRGBA(255, 0, 255, 0));
  ASSERT_EQ(t->Texture->BytesPerPixel, 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const TRGB c = picture(x, 7 - y);  // texture row 0 is the bottom row
      // Alpha is 0 exactly where the pixel has the key colour and 255 elsewhere, while the colour
      // bytes are kept.
      EXPECT_EQ(TexturePixel(t, x, y), (std::vector<int>{c.B, c.G, c.R, c == magenta ? 0 : 255})) << x << "," << y;
    }
}

TEST_F(SceneTextures, AlphaIsTheBrightnessOfTheAlphaPicture) {
  // The colour picture as its own alpha picture, named in another case: it
  // is not read a second time (there is no file of that name).
  SaveBitmapBMP(Dir.File("glow.bmp"), Colour(4, 4, [](int, int) { return TRGB{255, 100, 0}; }));
  // The texture takes the alpha name as its Name.
  TSceneTexture* self = List->AddAlphaTexture("glow.bmp", "GLOW.BMP");
  EXPECT_EQ(self->Name, "GLOW.BMP");
  // 0.02 is the value later written as AlphaValue for alpha textures.
  EXPECT_EQ(self->Texture->AlphaReference, 0.02f);
  // Pixel (2, 1) is B 0, G 100, R 255, and alpha is the mean brightness (255 + 100 + 0) / 3 = 118,
  // remainder dropped.
  EXPECT_EQ(TexturePixel(self, 2, 1), (std::vector<int>{0, 100, 255, 118}));

  // A second picture, 8 or 24 bits each, in all four combinations.
  auto colour = [](int x, int y) { return TRGB{uint8_t(10 * x), uint8_t(20 * y), 7}; };
  auto alpha = [](int x, int y) { return TRGB{uint8_t(x * 60), uint8_t(y * 50), uint8_t(x == y ? 255 : 3)}; };
  const TBitmap colour24 = Colour(4, 4, colour), alpha24 = Colour(4, 4, alpha);
  for (const bool colourIndexed : {false, true}) {
    for (const bool alphaIndexed : {false, true}) {
      // Every combination has its own file names, so each AddAlphaTexture makes a new texture
      // rather than returning one of the same name.
      const std::string c = std::string("c") + (colourIndexed ? "8" : "24") + (alphaIndexed ? "a" : "b") + ".bmp";
      const std::string a = std::string("a") + (alphaIndexed ? "8" : "24") + (colourIndexed ? "a" : "b") + ".bmp";
      SaveBitmapBMP(Dir.File(c), colourIndexed ? Indexed(colour24) : colour24);
      // Indexed pictures are saved with a palette, so reading must turn 8-bit indices back into
      // colours for the colour picture and the alpha picture alike.
      SaveBitmapBMP(Dir.File(a), alphaIndexed ? Indexed(alpha24) : alpha24);
      TSceneTexture* t = List->AddAlphaTexture(c, a);
      ASSERT_EQ(t->Texture->BytesPerPixel, 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const TRGB p = colour(x, 3 - y), q = alpha(x, 3 - y);
          // Both pictures enter the texture upside down, texture row y coming from picture row 3 -
          // y. Alpha at (0, 3) comes from alpha(0, 0) = R 0, G 0, B 255, which gives 255 / 3 = 85.
          EXPECT_EQ(TexturePixel(t, x, y), (std::vector<int>{p.B, p.G, p.R, (q.R + q.G + q.B) / 3})) << c << " " << a;
        }
    }
  }
}

TEST_F(SceneTextures, AlphaPicturesOfAnotherSizeAreRefused) {
  SaveBitmapBMP(Dir.File("c.bmp"), Colour(8, 8, [](int, int) { return TRGB{1, 2, 3}; }));
  SaveBitmapBMP(Dir.File("a.bmp"), Colour(8, 4, [](int, int) { return TRGB{1, 2, 3}; }));
  // The sizes differ in height only, 8 by 8 against 8 by 4, and that is enough for the refusal.
  const std::string message = "TSceneTexture.AlphaFromBitmap error: Texture size is not equal Alpha size!";
  try {
    List->AddAlphaTexture("c.bmp", "a.bmp");
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, message);
  }
  // A declared Alpha texture without an alpha picture fails the same way.
  TSceneTexture* declared = new TSceneTexture();
  declared->Name = "declared";
  List->AddItem(declared);
  declared->TextureName = List->Path + "c.bmp";
  declared->Format = tfAlpha;
  try {
    declared->Prepare();
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, message);
  }
}

TEST_F(SceneTextures, KeysAreReadBySubstringAndWrittenAsTheTablesSay) {
  const std::pair<const char*, TTextureFormat> formats[] = {
      {"Sprites", tfSprite}, {"", tfTexture},        {"Alpha", tfAlpha},    {"AlphaTexture", tfTexture},
      {"alpha", tfTexture},  {"SpriteAlpha", tfAlpha}, {"Texture", tfTexture}};
  // The format is found by substring, case counting: 'Sprites' holds Sprite, 'AlphaTexture' counts
  // as Texture and 'SpriteAlpha' as Alpha. Texture therefore wins over Alpha, and Alpha over
  // Sprite; 'alpha' and '' give Texture.
  for (const auto& [text, format] : formats) EXPECT_EQ(StrToTextureFormat(text), format) << text;
  const std::pair<const char*, TTextureColorBit> bits[] = {{"24bit", cb16Bit}, {"32bit", cb32Bit}, {"x32", cb32Bit},
                                                           {"16bit", cb16Bit}, {"", cb16Bit}};
  // '32bit' and 'x32' give 32-bit, while '24bit', '16bit' and '' give 16-bit.
  for (const auto& [text, colorBit] : bits) EXPECT_EQ(StrToTextureColorBit(text), colorBit) << text;
  const std::pair<const char*, TTextureQuality> qualities[] = {
      {"Best", tqLow}, {"High", tqHigh}, {"Medium", tqMedium}, {"MediumHigh", tqHigh}, {"high", tqLow}};
  // 'MediumHigh' gives High, so High is looked for before Medium; lower-case 'high' and 'Best'
  // fall to Low.
  for (const auto& [text, quality] : qualities) EXPECT_EQ(StrToTextureQuality(text), quality) << text;

  const std::string description =
      "[MainScene]\nCount=1\n[MainScene1]\nType=TSceneTextureList\nName=Textures\nPath=pics\\\nQuality=Medium\n"
      "ColorBit=16bit\nMipMap=1\nCount=4\n"
      "[Textures1]\nType=TSceneTexture\nName=a\nTextureName=a.jpg\nAlphaName=b.bmp\nAlphaValue=0.9\n"
      "[Textures2]\nType=TSceneTexture\nName=s\nTextureName=d\\s.bmp\nFormat=Sprite\nSpriteColor=255,0,255,0\n"
      "[Textures3]\nType=TSceneTexture\nName=t\nTextureName=t.jpg\nFormat=Sprites\nAutoSpriteColor=1\n"
      "[Textures4]\nType=TSceneTexture\nName=u\nTextureName=u.jpg\n";
  TMainScene scene;
  TResourceLoader loader;
  loader.MainScene = &scene;
  loader.Section = scene.Name;
  // This loads without a file: the scene's own keys are read first, then LoadChildren builds the
  // list and its textures from the sections below.
  loader.OpenBytes(std::span(reinterpret_cast<const uint8_t*>(description.data()), description.size()));
  scene.LoadFromLoader(loader);
  loader.LoadChildren(&scene);
  auto* list = dynamic_cast<TSceneTextureList*>(scene.FindByName("Textures"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Quality, tqMedium);
  EXPECT_EQ(list->ColorBit, cb16Bit);
  EXPECT_TRUE(list->MipMap);
  const TSceneTexture *a = list->FindTexture("a"), *s = list->FindTexture("s"), *t = list->FindTexture("t"),
                      *u = list->FindTexture("u");
  ASSERT_TRUE(a && s && t && u);
  EXPECT_EQ(a->Format, tfAlpha);  // an alpha picture makes Alpha the default
  // 'pics\\' is put in front of names without a separator, while 'd\\s.bmp' holds one and stays as
  // given.
  EXPECT_EQ(a->TextureName, "pics\\a.jpg");
  EXPECT_EQ(a->AlphaName, "pics\\b.bmp");
  EXPECT_EQ(s->TextureName, "d\\s.bmp");
  EXPECT_EQ(s->Format, tfSprite);
  EXPECT_EQ(s->SpriteColor & 0xFFFFFF, PackRGBA(255, 0, 255, 0));
  EXPECT_TRUE(t->AutoSpriteColor);
  EXPECT_EQ(u->Format, tfTexture);
  EXPECT_EQ(a->Texture, nullptr);  // declared textures read nothing until first bound

  TResourceLoader writer;
  writer.MainScene = &scene;
  writer.Section = scene.Name;
  // When written back, names lose the list's Path again ('a.jpg'). Format is left out for plain
  // textures, and AutoSpriteColor appears only where it was set.
  writer.NewDocument();
  writer.SaveChildren(&scene);
  const TIniDocument& ini = *writer.Ini();
  const std::tuple<const char*, const char*, std::optional<std::string>> written[] = {
      {"MainScene1", "Quality", "Medium"},     {"MainScene1", "ColorBit", "16bit"},  {"MainScene1", "MipMap", "1"},
      {"Textures1", "TextureName", "a.jpg"},   {"Textures1", "AlphaName", "b.bmp"},  {"Textures1", "Format", "Alpha"},
      {"Textures1", "AlphaValue", std::nullopt},  // no GL texture yet
      {"Textures2", "TextureName", "d\\s.bmp"}, {"Textures2", "SpriteColor", std::nullopt},
      {"Textures2", "AutoSpriteColor", std::nullopt}, {"Textures3", "AutoSpriteColor", "1"},
      {"Textures3", "SpriteColor", std::nullopt}, {"Textures4", "Format", std::nullopt},
      {"Textures4", "AlphaName", std::nullopt}};
  for (const auto& [section, key, value] : written) {
    // The exact text of the written sprite colour is not fixed here, only that the key is present.
    if (std::string(key) == "SpriteColor" && std::string(section) == "Textures2") {
      EXPECT_TRUE(ini.Value(section, key).has_value());
      continue;
    }
    EXPECT_EQ(ini.Value(section, key), value) << section << " " << key;
  }
  scene.FreeAll();
}

TEST_F(SceneTextures, AlphaValueIsWrittenForAlphaAndSpriteTexturesThatHaveOne) {
  for (const char* file : {"a.bmp", "s.bmp", "t.bmp"})
    SaveBitmapBMP(Dir.File(file), Colour(4, 4, [](int, int) { return TRGB{9, 9, 9}; }));
  // The textures take the alpha name, the sprite's file name and the plain file name: a.bmp, s.bmp
  // and t.bmp, which become Textures1 to Textures3 in name order.
  List->AddAlphaTexture("t.bmp", "a.bmp");
  List->AddSpriteTexture("s.bmp");
  List->AddTexture("t.bmp");
  TResourceLoader writer;
  writer.MainScene = &Scene;
  writer.Section = Scene.Name;
  writer.NewDocument();
  writer.SaveChildren(&Scene);
  // In name order: a.bmp, s.bmp, t.bmp.
  ASSERT_EQ(List->GetCount(), 3);
  const TIniDocument& ini = *writer.Ini();
  // The alpha texture writes its AlphaReference of 0.02 and the sprite writes 0.5. The sprite
  // added from a file also records AutoSpriteColor=1, and the plain texture writes no AlphaValue.
  EXPECT_EQ(ini.Value("Textures1", "AlphaValue"), std::optional<std::string>("0.02"));
  EXPECT_EQ(ini.Value("Textures2", "AlphaValue"), std::optional<std::string>("0.5"));
  EXPECT_EQ(ini.Value("Textures2", "AutoSpriteColor"), std::optional<std::string>("1"));
  EXPECT_EQ(ini.Value("Textures3", "AlphaValue"), std::nullopt);
}

TEST_F(SceneTextures, AddingANameThatIsThereReadsNothing) {
  TSceneTexture* declared = new TSceneTexture();
  declared->Name = "FLAME.jpg";
  List->AddItem(declared);
  // None of these files exists: a read would raise.
  EXPECT_EQ(List->AddAlphaTexture("missing.jpg", "FLAME.jpg"), declared);
  EXPECT_EQ(List->AddTexture("elsewhere\\FLAME.jpg"), declared);
  EXPECT_EQ(declared->Texture, nullptr);
  EXPECT_EQ(List->GetCount(), 1);
  // A name not yet in the list does read its file, and the missing file throws EOSError.
  EXPECT_THROW(List->AddTexture("missing.jpg"), EOSError);
}

TEST_F(SceneTextures, ResourceScriptLines) {
  struct TCase {
    const char* TextureName;
    const char* AlphaName;
  };
  const TCase cases[] = {{"Scenes\\FLAME.jpg", ""}, {"Scenes\\clock.BMP", "Scenes\\ClockA.bmp"}, {"kamni.jpeg", ""}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto* t = new TSceneTexture();
    t->Name = "t" + std::to_string(i);
    List->AddItem(t);
    t->TextureName = cases[i].TextureName;
    t->AlphaName = cases[i].AlphaName;
  }
  std::vector<std::string> lines;
  // Each picture gives one line: its resource name, Bitmap for a .bmp extension in either case or
  // RCData otherwise, and the path as stored. An alpha picture follows its colour picture on a
  // line of its own.
  List->ListResources(lines);
  const std::vector<std::string> expected = {"FLAME_jpg RCData Scenes\\FLAME.jpg", "clock_BMP Bitmap Scenes\\clock.BMP",
                                             "ClockA_bmp Bitmap Scenes\\ClockA.bmp", "kamni_jpeg RCData kamni.jpeg"};
  EXPECT_EQ(lines, expected);
}

TEST_F(SceneTextures, FiltersAndInternalFormatsFollowTheSettings) {
  SaveBitmapBMP(Dir.File("p.bmp"), Colour(32, 32, [](int x, int) { return TRGB{uint8_t(x), 1, 2}; }));
  struct TCase {
    bool Software, MipMap;
    TTextureFormat Format;
    TTextureColorBit ColorBit;
    GLenum AddedFilter, UpdatedFilter, Internal;
  };
  const TCase cases[] = {
      {false, false, tfTexture, cb32Bit, GL_LINEAR, GL_LINEAR, GL_RGB8},
      {false, true, tfTexture, cb16Bit, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_RGB5},
      {false, true, tfAlpha, cb16Bit, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_RGBA4},
      {true, false, tfSprite, cb16Bit, GL_NEAREST, GL_NEAREST, GL_RGB5_A1},
      {true, true, tfTexture, cb32Bit, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_RGB8},
      // Added while still of format Texture: mipmapped; updated as Alpha: not.
      {true, true, tfAlpha, cb32Bit, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_RGBA8},
      {true, true, tfSprite, cb16Bit, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_RGB5_A1},
  };
  // Without Generic, a mipmapped texture uses LINEAR_MIPMAP_LINEAR and an unmipped one LINEAR.
  // With Generic, mipmaps use LINEAR_MIPMAP_NEAREST, but alpha and sprite textures end at NEAREST
  // after the update. At 32 bits the internal format is RGB8 for textures and RGBA8 for alpha; at
  // 16 bits it is RGB5, RGBA4 for alpha, or RGB5_A1 for sprites.
  for (const TCase& c : cases) {
    OpenGL.Generic = c.Software;
    List->MipMap = c.MipMap;
    List->ColorBit = cb32Bit;
    // Each case adds a fresh texture of its format; an alpha texture uses the same picture as its
    // alpha picture.
    TSceneTexture* t = List->AddTextureFile(c.Format, "p.bmp", c.Format == tfAlpha ? "p.bmp" : "", false, 0, 0, 0);
    EXPECT_EQ(t->Texture->Filter, c.AddedFilter) << c.Software << c.MipMap << c.Format;
    const uint8_t* pixels = t->Texture->Pixels.get();
    // With the picture deleted, any reread during UpdateTextureSettings would throw, and the
    // unchanged Pixels pointer shows the buffer was kept.
    std::filesystem::remove(Dir.File("p.bmp"));  // settings never read the pictures again
    List->ColorBit = c.ColorBit;
    List->UpdateTextureSettings();
    EXPECT_EQ(t->Texture->Filter, c.UpdatedFilter) << c.Software << c.MipMap << c.Format;
    EXPECT_EQ(t->Texture->InternalFormat, c.Internal) << c.Software << c.MipMap << c.Format;
    EXPECT_EQ(t->Texture->Pixels.get(), pixels);
    // The pixel order is BGR for plain textures and BGRA for alpha and sprite textures, matching
    // the bitmap's B, G, R bytes.
    EXPECT_EQ(t->Texture->Format, c.Format == tfTexture ? GLenum(GL_BGR_EXT) : GLenum(GL_BGRA_EXT));
    // The picture is written again for the next case.
    SaveBitmapBMP(Dir.File("p.bmp"), Colour(32, 32, [](int x, int) { return TRGB{uint8_t(x), 1, 2}; }));
    delete t;
  }
}

// The declared textures of the fireplace and the maps of the three firebox
// models, from the embedded resources and from the files of Scenes/.
TEST_F(SceneTextures, TheFireplaceTexturesLoadFromResourcesAndFiles) {
  // The maps the models name, as the mesh loader will add them.
  std::vector<std::pair<std::string, std::string>> maps;
  // Each OpacityMap line is paired with the DiffuseMap seen last in the same model; 'undefined'
  // means there is no opacity picture.
  for (const char* model : {"kamin01.3dm", "kamin02.3dm", "kamin03.3dm"}) {
    std::ifstream in(std::string(EMBERHALL_SCENES_DIR) + "/" + model);
    std::string line, diffuse;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string key, value;
      words >> key >> value;
      if (key == "DiffuseMap") diffuse = value;
      if (key == "OpacityMap") maps.emplace_back(diffuse, value == "undefined" ? "" : value);
    }
  }
  // Three models with two maps each give six pairs.
  ASSERT_EQ(maps.size(), 6u);
  const std::filesystem::path saved = std::filesystem::current_path();
  for (const TSourceLocations where : {TSourceLocations(slResource), TSourceLocations(slFile)}) {
    std::filesystem::current_path(EMBERHALL_SCENES_DIR);  // the description's paths are relative: ".\FLAME.jpg"
    // Only the texture list: the other classes of the description are not this test's.
    std::string text = test::ReadFile("fireplace.gsc");
    // The text is cut before the second top-level section, and its first Count is set to 1, so
    // only the texture list loads. The replacement ends at '\r' because the file's lines end with
    // CR LF.
    text = text.substr(0, text.find("[MainScene2]"));
    const size_t count = text.find("Count=");
    text.replace(count, text.find('\r', count) - count, "Count=1");
    TMainScene only;
    only.OpenGL = &OpenGL;
    only.SourceLocation = where;
    TResourceLoader textures;
    textures.MainScene = &only;
    textures.Section = only.Name;
    textures.OpenBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    only.LoadFromLoader(textures);
    // SourceLocation is set again after the scene's keys are read, so the textures are built with
    // the location under test.
    only.SourceLocation = where;
    textures.LoadChildren(&only);
    auto* list = dynamic_cast<TSceneTextureList*>(only.FindByName("Textures"));
    ASSERT_NE(list, nullptr);
    for (const auto& [name, format] : {std::pair{"FLAME.jpg", tfAlpha}, std::pair{"ClockA.bmp", tfAlpha}}) {
      TSceneTexture* t = list->FindTexture(name);
      ASSERT_NE(t, nullptr) << name;
      // Declared textures read their picture only when prepared; both are 256 by 256 alpha
      // textures with four bytes per pixel.
      t->Prepare();
      EXPECT_EQ(t->Format, format);
      EXPECT_EQ(t->Texture->Width, 256) << name << " " << int(where);
      EXPECT_EQ(t->Texture->Height, 256) << name;
      EXPECT_EQ(t->Texture->BytesPerPixel, 4) << name;
    }
    for (const auto& [diffuse, opacity] : maps) {
      // Maps are added as a plain texture when there is no opacity map; otherwise they become an
      // alpha texture named by its opacity map.
      TSceneTexture* t = opacity.empty() ? list->AddTexture(diffuse) : list->AddAlphaTexture(diffuse, opacity);
      ASSERT_NE(t, nullptr) << diffuse;
      ASSERT_NE(t->Texture, nullptr) << diffuse;
      EXPECT_EQ(t->Texture->Width, 256) << diffuse << " " << int(where);
      // Three bytes per pixel without alpha, four with it.
      EXPECT_EQ(t->Texture->BytesPerPixel, opacity.empty() ? 3 : 4) << diffuse;
    }
    EXPECT_EQ(list->GetCount(), 5);  // FLAME.jpg was declared already
    only.FreeAll();
    // The working folder is restored so that later tests resolve paths as before.
    std::filesystem::current_path(saved);
  }
}

}  // namespace
}  // namespace emberhall
