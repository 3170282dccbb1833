/*
 * Draws scene nodes through references instead of owning them: a visual object wraps its one
 * referenced node in its own translate, rotate and scale, and a visual object list replays its one
 * referenced node once under each child's placement. Loading either kind reads the new reference
 * into a local first and passes it to RefuseDrawingCycle, which walks ListDrawn outward from that
 * node and throws if the walk reaches the loading object, so drawing and animating cannot recurse
 * without end. Layers draw their opaque pass before their blended one, and the sprite list runs
 * the layer inside a pushed orthographic projection. Placement options are stored as a bracketed
 * list of names.
 */
#include "scene/SceneVisuals.h"

#include <unordered_set>
#include <vector>

#include "gl/OGL.h"
#include "platform/SysUtils.h"
#include "scene/ResourceLoader.h"

namespace emberhall {

namespace {
// The names follow the bit order voPosition, voRotation, voScale, and the count 3 passed to
// SetToText and TextToSet must match this array's length.
const char* const kVisualOptionNames[] = {"Position", "Rotation", "Scale"};
}  // namespace

// Depth-first walk with an explicit stack, starting at Target; each visited node's ListDrawn
// pushes the nodes it would draw. Example: A's Visual is B and B's Visual is A; loading A with
// target B pops B, lists A, then pops A, which equals Self, so it throws "... leads back to A".
void RefuseDrawingCycle(TMainObject* Self, TMainObject* Target, const std::string& Context) {
  std::vector<TMainObject*> pending{Target};
  std::unordered_set<TMainObject*> seen;
  while (!pending.empty()) {
    TMainObject* next = pending.back();
    pending.pop_back();
    // Self is tested before the seen set, so it is caught however many paths reach it.
    if (next == Self) throw Exception(Context + " leads back to " + Self->Name);
    // insert().second is true only on the first visit, so a cycle among other nodes that never
    // reaches Self still ends the walk.
    if (seen.insert(next).second) next->ListDrawn(pending);
  }
}

std::string VisualOptionsToStr(uint8_t Options) { return SetToText(Options, kVisualOptionNames, 3, "[]"); }
uint8_t StrToVisualOptions(const std::string& Text) { return TextToSet(Text, kVisualOptionNames, 3, false); }

// ---- TMainVisualObject ----

void TMainVisualObject::Animate(float DeltaTime) {
  // The object has no animation of its own; it only forwards the time step to the referenced node.
  if (Visual) Visual->Animate(DeltaTime);
}

// With no options set nothing is pushed, so EndRender pops only when VisualOptions is nonzero.
// VisualOptions must not change between the two calls, or the matrix stack goes out of balance.
void TMainVisualObject::BeginRender() {
  if (!VisualOptions) return;
  glPushMatrix();
  if (VisualOptions & voPosition) glTranslatef(Position.X, Position.Y, Position.Z);
  // In fixed-function GL the last transform issued acts on vertices first, so vertices are turned
  // about Z, then X, then Y. The scale below is applied before all of these.
  if (VisualOptions & voRotation) {
    glRotatef(Angles.Y, 0, 1, 0);
    glRotatef(Angles.X, 1, 0, 0);
    glRotatef(Angles.Z, 0, 0, 1);
  }
  if (VisualOptions & voScale) glScalef(Scale.X, Scale.Y, Scale.Z);
}

void TMainVisualObject::EndRender() {
  if (VisualOptions) glPopMatrix();
}

void TMainVisualObject::RenderOpaque() {
  // With no Visual, nothing is drawn and the placement is not pushed either.
  if (!Visual) return;
  BeginRender();
  Visual->RenderOpaque();
  EndRender();
}

void TMainVisualObject::RenderTransparent() {
  if (!Visual) return;
  BeginRender();
  Visual->RenderTransparent();
  EndRender();
}

void TMainVisualObject::SaveToLoader(TResourceLoader& Loader) {
  TMainSceneObject::SaveToLoader(Loader);
  Loader.WriteVector("Position", Position);
  Loader.WriteVector("Scale", Scale);
  Loader.WriteVector("Angles", Angles);
  Loader.WriteString("VisualOptions", VisualOptionsToStr(VisualOptions));
  Loader.WriteReference("Visual", Visual);
}

void TMainVisualObject::LoadFromLoader(TResourceLoader& Loader) {
  TMainSceneObject::LoadFromLoader(Loader);
  // Each read passes the current value as the default, so an absent key keeps what the object
  // already holds.
  Position = Loader.ReadVector("Position", Position);
  Scale = Loader.ReadVector("Scale", Scale);
  Angles = Loader.ReadVector("Angles", Angles);
  // An absent key means the usual placement, not the current options.
  VisualOptions = StrToVisualOptions(Loader.ReadString("VisualOptions", "[Position,Rotation]"));
  // The reference stays in a local until the cycle check passes; if the check throws, the old
  // Visual is left in place.
  TMainObject* visual = Loader.ReadReference("Visual", Visual);
  if (visual) RefuseDrawingCycle(this, visual, "TMainVisualObject.LoadFromLoader error: the Visual of " + Name);
  Visual = visual;
}

// Only the referenced node is reported, which is all that drawing and animating follow from here.
void TMainVisualObject::ListDrawn(std::vector<TMainObject*>& Out) const {
  if (Visual) Out.push_back(Visual);
}

// ---- TMainVisualObjectList ----

void TMainVisualObjectList::Animate(float DeltaTime) {
  // The shared node is animated once per frame however many children there are, and not at all
  // when no child would place it.
  if (Visual && GetCount() > 0) Visual->Animate(DeltaTime);
}

void TMainVisualObjectList::Render() {
  // Alpha is copied from the shared node before the inherited Render runs, because this list has
  // no transparent content of its own.
  Alpha = Visual && Visual->Alpha;
  TMainItem::Render();
}

// For each non-null child, the child's BeginRender applies its placement, the chosen pass runs on
// the shared Visual, and EndRender undoes it. With three placed children the Visual is drawn three
// times. Callers must make sure Visual is not null.
void TMainVisualObjectList::DrawAtChildren(void (TMainItem::*Pass)()) {
  for (int i = 0; i < GetCount(); ++i) {
    TMainObject* child = GetItem(i);
    if (!child) continue;
    child->BeginRender();
    (Visual->*Pass)();
    child->EndRender();
  }
}

void TMainVisualObjectList::RenderOpaque() {
  if (Visual) DrawAtChildren(&TMainItem::RenderOpaque);
}

void TMainVisualObjectList::RenderTransparent() {
  // The blended pass runs only when the shared node has transparent parts.
  if (Visual && Visual->Alpha) DrawAtChildren(&TMainItem::RenderTransparent);
}

void TMainVisualObjectList::SaveToLoader(TResourceLoader& Loader) {
  // Only the resource fields and the reference are stored; the list has no placement of its own.
  TResource::SaveToLoader(Loader);
  Loader.WriteReference("Visual", Visual);
}

void TMainVisualObjectList::LoadFromLoader(TResourceLoader& Loader) {
  TResource::LoadFromLoader(Loader);
  TMainObject* visual = Loader.ReadReference("Visual", Visual);
  if (visual) RefuseDrawingCycle(this, visual, "TMainVisualObjectList.LoadFromLoader error: the Visual of " + Name);
  Visual = visual;
}

// The children only place the Visual; they are not drawn themselves.
void TMainVisualObjectList::ListDrawn(std::vector<TMainObject*>& Out) const {
  if (Visual) Out.push_back(Visual);
}

// ---- layers ----

void TSceneLayer::Render() {
  // Blended geometry goes after opaque geometry so that it is drawn over what is already there.
  if (!Visible) return;
  BeginRender();
  RenderOpaque();
  if (Alpha) RenderTransparent();
  EndRender();
}

// The projection becomes a ViewWidth by ViewHeight box with its origin at the bottom left and
// depth from -100 to 100, so sprite coordinates are view units. With Position (10, 20), a sprite
// at (0, 0) lands 10 units from the left edge and 20 up.
void TMainSpriteList::Render() {
  Lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, ViewWidth, 0, ViewHeight, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(Position.X, Position.Y, 0);
  TSceneLayer::Render();
  // Both matrix stacks are popped in the order they were pushed, so the caller's projection and
  // modelview come back unchanged.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void TMainSpriteList::SaveToLoader(TResourceLoader& Loader) {
  TSceneLayer::SaveToLoader(Loader);
  Loader.WriteFloat("ViewWidth", ViewWidth);
  Loader.WriteFloat("ViewHeight", ViewHeight);
  Loader.WriteVector("Position", Position);
  Loader.WriteBool("Lighting", Lighting);
}

void TMainSpriteList::LoadFromLoader(TResourceLoader& Loader) {
  TSceneLayer::LoadFromLoader(Loader);
  // Absent keys keep the current values, which start as 1024 by 768, the origin and no lighting.
  ViewWidth = Loader.ReadFloat("ViewWidth", ViewWidth);
  ViewHeight = Loader.ReadFloat("ViewHeight", ViewHeight);
  Position = Loader.ReadVector("Position", Position);
  Lighting = Loader.ReadBool("Lighting", Lighting);
}

// The three node classes are registered by type so that the loader can create them from their
// class names.
void RegisterVisualClasses() {
  RegisterSceneClassOf<TMainVisualObject>();
  RegisterSceneClassOf<TMainVisualObjectList>();
  RegisterSceneClassOf<TMainSpriteList>();
}

}  // namespace emberhall
