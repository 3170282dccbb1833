/*
 * Implements the scene tree: rendering and unlinking for single nodes, a list of unowned
 * references kept in order, a list indexed by sorted name, an owning resource list, and the scene
 * itself. Adding a child to a scene sets its owner and scene index and enters it into the event,
 * animation and render lists chosen by its options. Removing the child undoes each of these, and a
 * child's destructor starts the removal through its owner. Also here: text forms of the option
 * sets and of node paths, plus a case-insensitive registry that creates objects by type name.
 */
#include "scene/SceneObjects.h"

#include <algorithm>
#include <map>

#include "gl/GLContext.h"
#include "platform/SysUtils.h"
#include "scene/RenderCaches.h"
#include "scene/SceneFonts.h"
#include "scene/SceneLights.h"
#include "scene/SceneMeshes.h"
#include "scene/SceneMaterials.h"
#include "scene/SceneTextures.h"
#include "scene/SceneVisuals.h"

namespace emberhall {

namespace {

// Array position is the bit number, so the order must follow the enum values: poRender is bit 0,
// poAnimation bit 1, poEvents bit 2.
const char* const processOptionNames[] = {"Render", "Animation", "Events"};
const char* const sourceLocationNames[] = {"File", "Resource"};

}  // namespace

// Example with the process names: Set 5 gives "[Render,Events]", and Set 0 gives Empty.
std::string SetToText(uint8_t Set, const char* const* Names, int Count, const std::string& Empty) {
  std::string text;
  for (int i = 0; i < Count; ++i)
    if (Set & (1 << i)) text += (text.empty() ? "[" : ",") + std::string(Names[i]);
  return text.empty() ? Empty : text + "]";
}

// Matching is by substring anywhere in the text, so "RenderEvents" yields 5 and any text that
// contains no name yields 0.
uint8_t TextToSet(const std::string& Text, const char* const* Names, int Count, bool IgnoreCase) {
  const std::string text = IgnoreCase ? LowerCase(Text) : Text;
  uint8_t set = 0;
  for (int i = 0; i < Count; ++i)
    if (text.find(IgnoreCase ? LowerCase(Names[i]) : std::string(Names[i])) != std::string::npos)
      set |= static_cast<uint8_t>(1 << i);
  return set;
}

std::string ProcessOptionsToStr(TProcessOptions Options) { return SetToText(Options, processOptionNames, 3, ""); }
TProcessOptions StrToProcessOptions(const std::string& Text) { return TextToSet(Text, processOptionNames, 3, false); }
std::string SourceLocationToStr(TSourceLocations Locations) { return SetToText(Locations, sourceLocationNames, 2, ""); }
TSourceLocations StrToSourceLocation(const std::string& Text) { return TextToSet(Text, sourceLocationNames, 2, false); }

// --- TMainItem ---

TMainItem::~TMainItem() { UnlinkFromOwner(); }

// Owner is cleared before RemoveItem so the removal cannot come back here. The cast fails once the
// object has been destroyed down to TMainItem, which is why each derived destructor calls this
// function itself.
void TMainItem::UnlinkFromOwner() {
  if (!Owner) return;
  TMainList* owner = Owner;
  Owner = nullptr;
  if (auto* object = dynamic_cast<TMainObject*>(this)) owner->RemoveItem(object);
}

void TMainItem::ProcessEvents(float) {}
void TMainItem::Animate(float) {}

// An invisible node skips BeginRender and EndRender as well; the transparent pass runs only when
// Alpha is set.
void TMainItem::Render() {
  if (!Visible) return;
  BeginRender();
  RenderOpaque();
  if (Alpha) RenderTransparent();
  EndRender();
}

// --- TMainObject ---

// The owner list reads Name (and, for scene objects, the scene fields), so
// the unlinking happens before those fields go.
TMainObject::~TMainObject() { UnlinkFromOwner(); }
// This runs while the object still counts as a TMainSceneObject, so the scene's RemoveItem can
// clear its slot and its process-list entries; the later destructors find Owner null and do
// nothing.
TMainSceneObject::~TMainSceneObject() { UnlinkFromOwner(); }

// With an owner, Name changes only if the owner's RenameItem sets it; TMainObjectList leaves it
// unchanged when the new name is taken.
void TMainObject::SetName(const std::string& Value) {
  if (Value == Name) return;
  if (Owner) {
    Owner->RenameItem(this, Value);
  } else {
    Name = Value;
  }
}

// --- TMainList ---

void TMainList::AddItem(TMainObject* Item) { Item->MainScene = MainScene; }

// Works from the end: with 5 entries and N 2, indices 4 and 3 go. Owner is cleared before delete
// so the destructor does not call RemoveItem on this list in the middle of the loop. Null entries
// are dropped without a delete.
void TMainList::FreeLast(int N) {
  if (N < 1) return;
  N = std::min(N, GetCount());
  for (int i = GetCount() - 1, done = 0; done < N; --i, ++done) {
    TMainObject* item = GetItem(i);
    if (item) {
      item->Owner = nullptr;
      delete item;
    }
    DeleteItem(i);
  }
}

void TMainList::ProcessEvents(float DeltaTime) {
  for (int i = 0; i < GetCount(); ++i)
    if (TMainObject* item = GetItem(i)) item->ProcessEvents(DeltaTime);
}

void TMainList::Animate(float DeltaTime) {
  for (int i = 0; i < GetCount(); ++i)
    if (TMainObject* item = GetItem(i)) item->Animate(DeltaTime);
}

// Appends the non-null items without clearing Out first.
void TMainList::ListDrawn(std::vector<TMainObject*>& Out) const {
  for (int i = 0; i < GetCount(); ++i)
    if (TMainObject* item = GetItem(i)) Out.push_back(item);
}

// Each visible child runs its own full Render, with its own passes, inside this list's
// BeginRender/EndRender.
void TMainList::Render() {
  if (!Visible) return;
  BeginRender();
  for (int i = 0; i < GetCount(); ++i) {
    TMainObject* item = GetItem(i);
    if (item && item->Visible) item->Render();
  }
  EndRender();
}

void TMainList::RenderOpaque() {
  for (int i = 0; i < GetCount(); ++i) {
    TMainObject* item = GetItem(i);
    if (item && item->Visible) item->RenderOpaque();
  }
}

// Every visible child is called here, whatever its own Alpha.
void TMainList::RenderTransparent() {
  for (int i = 0; i < GetCount(); ++i) {
    TMainObject* item = GetItem(i);
    if (item && item->Visible) item->RenderTransparent();
  }
}

// --- TMainItemList ---

namespace {

// The negative case is tested before the cast to size_t, so -1 cannot wrap around into a large
// valid-looking index.
void CheckIndex(int Index, size_t Count) {
  if (Index < 0 || static_cast<size_t>(Index) >= Count)
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

// Examples: 100000 becomes 65536, and -5 becomes 0.
int CappedCapacity(int Value) { return std::clamp(Value, 0, TMainList::MaxCapacity); }

}  // namespace

TMainObject* TMainItemList::GetItem(int Index) const {
  CheckIndex(Index, Items.size());
  return Items[static_cast<size_t>(Index)];
}

// Only grows the reserve; asking for less than the current capacity does nothing.
void TMainItemList::SetCapacity(int Value) {
  if (CappedCapacity(Value) > GetCapacity()) Items.reserve(static_cast<size_t>(CappedCapacity(Value)));
}

void TMainItemList::DeleteItem(int Index) {
  CheckIndex(Index, Items.size());
  Items.erase(Items.begin() + Index);
}

void TMainItemList::AddItem(TMainObject* Item) {
  TMainList::AddItem(Item);
  Items.push_back(Item);
}

// Removes only the first occurrence, because duplicates are allowed.
void TMainItemList::RemoveItem(TMainObject* Item) {
  auto it = std::find(Items.begin(), Items.end(), Item);
  if (it != Items.end()) Items.erase(it);
}

// --- TMainObjectList ---

size_t TMainObjectList::Position(const std::string& Name, bool& Found) const {
  // Binary search over Names, which is kept sorted by byte comparison of the names; with "A" and
  // "C" present, "B" gives position 1 and Found false.
  auto it = std::lower_bound(Names.begin(), Names.end(), Name,
                             [](const TNameEntry& Entry, const std::string& Key) { return Entry.first < Key; });
  Found = it != Names.end() && it->first == Name;
  return static_cast<size_t>(it - Names.begin());
}

TMainObject* TMainObjectList::GetItem(int Index) const {
  CheckIndex(Index, Names.size());
  return Names[static_cast<size_t>(Index)].second;
}

void TMainObjectList::SetCapacity(int Value) {
  if (CappedCapacity(Value) > GetCapacity()) Names.reserve(static_cast<size_t>(CappedCapacity(Value)));
}

void TMainObjectList::DeleteItem(int Index) {
  CheckIndex(Index, Names.size());
  Names.erase(Names.begin() + Index);
}

// MainScene is still set on an item whose name is already taken, even though the item is not
// entered into the index.
void TMainObjectList::AddItem(TMainObject* Item) {
  if (!Item) throw Exception("TMainObjectList.AddItem error: Add NIL Object failed");
  if (Item->Name.empty()) throw Exception("TMainObjectList.AddItem error: Add empty Object.Name failed");
  TMainList::AddItem(Item);
  bool found = false;
  const size_t at = Position(Item->Name, found);
  if (!found) Names.insert(Names.begin() + static_cast<ptrdiff_t>(at), {Item->Name, Item});
}

// Only the item's own entry goes: an item that was never entered (its name
// was taken) leaves the other item's entry in place.
void TMainObjectList::RemoveItem(TMainObject* Item) {
  if (!Item) return;
  bool found = false;
  const size_t at = Position(Item->Name, found);
  if (found && Names[at].second == Item) Names.erase(Names.begin() + static_cast<ptrdiff_t>(at));
}

// Renaming to a taken name is refused, as is renaming an item that is not indexed under its
// current name. The target position is looked up again after the erase, because the erase shifts
// later entries down by one.
void TMainObjectList::RenameItem(TMainObject* Item, const std::string& NewName) {
  bool taken = false;
  Position(NewName, taken);
  if (taken) return;
  bool found = false;
  const size_t at = Position(Item->Name, found);
  if (!found || Names[at].second != Item) return;
  Names.erase(Names.begin() + static_cast<ptrdiff_t>(at));
  const size_t to = Position(NewName, found);
  Names.insert(Names.begin() + static_cast<ptrdiff_t>(to), {NewName, Item});
  Item->Name = NewName;
}

TMainObject* TMainObjectList::FindByName(const std::string& Name) const {
  bool found = false;
  const size_t at = Position(Name, found);
  return found ? Names[at].second : nullptr;
}

// --- TResource ---

TResource::~TResource() { FreeAll(); }

// Owner is set even when the name was taken; such an item goes to FUnindexed so it is still freed.
// For example, a second child named "A" is not indexed but is freed with the rest.
void TResource::AddItem(TMainObject* Item) {
  TMainObjectList::AddItem(Item);
  Item->Owner = this;
  if (FindByName(Item->Name) != Item) FUnindexed.push_back(Item);
}

void TResource::RemoveItem(TMainObject* Item) {
  TMainObjectList::RemoveItem(Item);
  auto it = std::find(FUnindexed.begin(), FUnindexed.end(), Item);
  if (it != FUnindexed.end()) FUnindexed.erase(it);
}

// TMainList::FreeAll frees the indexed children from the end. The strays are swapped out before
// they are deleted, so FUnindexed is empty while their destructors run.
void TResource::FreeAll() {
  TMainList::FreeAll();
  Names.clear();
  std::vector<TMainObject*> strays;
  strays.swap(FUnindexed);
  for (TMainObject* item : strays) {
    item->Owner = nullptr;
    delete item;
  }
}

// Options are set before AddItem because the scene's AddItem reads them to pick the process lists.
void TResource::AddWithOptions(TMainSceneObject* Obj, TProcessOptions Options) {
  Obj->ProcessOptions = Options;
  AddItem(Obj);
}

// --- TMainScene ---

TMainScene::TMainScene() {
  Name = "MainScene";
  Alpha = true;
  SetVisible(true);
  EventList = new TMainItemList();
  AnimationList = new TMainItemList();
  RenderList = new TMainItemList();
  // The process lists belong to the scene; AddItem on them copies this MainScene into each object
  // they take.
  for (TMainItemList* list : {EventList, AnimationList, RenderList}) list->MainScene = this;
  MainScene = this;
}

// The process lists are deleted only after FreeAll, because removing each child still goes through
// RemoveItem, which uses them.
TMainScene::~TMainScene() {
  OpenGL = nullptr;
  FreeAll();
  delete EventList;
  delete AnimationList;
  delete RenderList;
}

void TMainScene::ProcessEvents(float DeltaTime) { EventList->ProcessEvents(DeltaTime); }
void TMainScene::Animate(float DeltaTime) { AnimationList->Animate(DeltaTime); }

// Children are drawn in RenderList order. Visibility of each child is left to the child's own
// Render.
void TMainScene::Render() {
  if (!Visible) return;
  if (OpenGL) OpenGL->SetCullFace(true);
  ForgetSceneTextureAndMaterial();
  for (TMainObject* item : RenderList->Items) item->Render();
}

// A slot whose child was destroyed on its own returns null.
TMainObject* TMainScene::GetItem(int Index) const {
  CheckIndex(Index, Objects.size());
  return Objects[static_cast<size_t>(Index)];
}

void TMainScene::AddItem(TMainObject* Item) {
  auto* object = dynamic_cast<TMainSceneObject*>(Item);
  // A null Item passes this check and is rejected by TMainObjectList::AddItem with an exception.
  if (Item && !object) throw EInvalidCast("Invalid class typecast");
  TResource::AddItem(Item);
  // SceneIndex is the child's slot in Objects: the third child added gets 2.
  object->SceneIndex = static_cast<int32_t>(Objects.size());
  Objects.push_back(object);
  if (object->ProcessOptions & poRender) RenderList->AddItem(object);
  if (object->ProcessOptions & poAnimation) AnimationList->AddItem(object);
  if (object->ProcessOptions & poEvents) EventList->AddItem(object);
}

void TMainScene::RemoveItem(TMainObject* Item) {
  TResource::RemoveItem(Item);
  auto* object = dynamic_cast<TMainSceneObject*>(Item);
  if (!object) return;
  // The slot is nulled, not erased, so the SceneIndex of every later child stays valid; it is
  // nulled only if it still holds this item.
  if (object->SceneIndex >= 0 && static_cast<size_t>(object->SceneIndex) < Objects.size() &&
      Objects[static_cast<size_t>(object->SceneIndex)] == Item)
    Objects[static_cast<size_t>(object->SceneIndex)] = nullptr;
  if (object->ProcessOptions & poRender) RenderList->RemoveItem(object);
  if (object->ProcessOptions & poAnimation) AnimationList->RemoveItem(object);
  if (object->ProcessOptions & poEvents) EventList->RemoveItem(object);
}

// The scene frees its registered children newest first, each taking its
// name and process-list entries along; empty slots are skipped.
void TMainScene::FreeLast(int N) {
  // Only actual frees count toward N. Example: with Objects [A, null, B] and N 2, B is freed and
  // popped, the null is popped without counting, then A is freed.
  for (int done = 0; done < N && !Objects.empty();) {
    TMainObject* item = Objects.back();
    if (item) {
      RemoveItem(item);
      item->Owner = nullptr;
      delete item;
      ++done;
    }
    // RemoveItem has just nulled the back slot, so this pops it; an older empty slot at the back
    // is popped here too.
    if (!Objects.empty() && !Objects.back()) Objects.pop_back();
  }
}

// Every registered child is freed exactly once.
void TMainScene::FreeAll() {
  FreeLast(static_cast<int>(Objects.size()));
  Names.clear();
  FUnindexed.clear();  // strays of the scene are registered too, and freed above
  RenderList->ClearItems();
  AnimationList->ClearItems();
  EventList->ClearItems();
  Objects.clear();
}

std::vector<TMainObject*> TMainScene::Children() const {
  std::vector<TMainObject*> children;
  for (TMainObject* item : Objects)
    if (item) children.push_back(item);
  return children;
}

void TMainScene::Process(float DeltaTime) {
  ProcessEvents(DeltaTime);
  Animate(DeltaTime);
  Render();
}

TMainObject* TMainScene::FindByPath(const std::string& Path) { return StrToReference(this, Path); }

void TMainScene::SetObjectVisible(const std::string& Path, bool Visible) {
  if (TMainObject* object = FindByPath(Path)) object->SetVisible(Visible);
}

// --- references as text ---

std::string RefferenceToStr(TMainScene* Scene, TMainObject* Obj) {
  if (!Obj) return "";
  std::string text = Obj->Name;
  const TMainItem* at = Obj;
  // Climbs the owner chain, putting each owner's name in front: "FLAME.jpg" owned by "Textures",
  // which is owned by Scene, gives "Textures/FLAME.jpg". It throws on a null owner or after more
  // than 10000 levels.
  for (int depth = 0; at->Owner != Scene; ++depth) {
    if (!at->Owner || depth > 10000) throw Exception("RefferenceToStr error: Owner is NIL!");
    text = at->Owner->Name + "/" + text;
    at = at->Owner;
  }
  return text;
}

TMainObject* StrToReference(TMainScene* Scene, const std::string& Text) {
  if (Text.empty() || !Scene) return nullptr;
  TMainObject* reached = Scene;
  size_t start = 0;
  // Each '/'-separated segment is looked up in the list reached so far. An empty segment, as in
  // "A//B", looks up "", which AddItem never enters. A trailing slash ends the walk early, so "A/"
  // returns A.
  while (start < Text.size()) {
    size_t slash = Text.find('/', start);
    if (slash == std::string::npos) slash = Text.size();
    auto* list = dynamic_cast<TMainObjectList*>(reached);
    // Reaching a node that is not a name list before the last segment throws rather than returning
    // null.
    if (!list) throw EInvalidCast("Invalid class typecast");
    reached = list->FindByName(Text.substr(start, slash - start));
    if (!reached) return nullptr;
    start = slash + 1;
  }
  return reached;
}

// --- the class registry ---

namespace {

struct TCaseless {
  // Both names are uppercased on every comparison, so "tresource" and "TResource" are the same
  // key.
  bool operator()(const std::string& A, const std::string& B) const { return UpperCase(A) < UpperCase(B); }
};

std::map<std::string, TSceneClassFactory, TCaseless>& Registry() {
  // A function-local static, so the registry is created on first use by whichever call comes
  // first.
  static std::map<std::string, TSceneClassFactory, TCaseless> registry;
  return registry;
}

}  // namespace

void RegisterSceneClass(const std::string& TypeName, TSceneClassFactory Factory) {
  Registry().emplace(TypeName, Factory);  // a name already present stays as it was
}

void RegisterSceneClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSceneClassOf<TMainItemList>();
  RegisterSceneClassOf<TMainObjectList>();
  RegisterSceneClassOf<TMainScene>();
  RegisterSceneClassOf<TResource>();
  RegisterSceneClassOf<TSceneTexture>();
  RegisterSceneClassOf<TSceneTextureList>();
  RegisterFontClasses();
  RegisterLightClasses();
  RegisterVisualClasses();
  RegisterMeshClasses();
  RegisterSceneClassOf<TSceneMaterial>();
  RegisterSceneClassOf<TSceneMaterialList>();
}

TMainObject* CreateObjectByType(const std::string& TypeName, const std::string& Name) {
  RegisterSceneClasses();
  auto it = Registry().find(TypeName);
  if (it == Registry().end()) return nullptr;
  // The new object has no owner, so SetName stores the name directly; the caller owns the returned
  // object.
  TMainObject* object = it->second();
  object->SetName(Name);
  return object;
}

}  // namespace emberhall
