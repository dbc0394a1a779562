/*
 * Turns pointer positions into UI events and answers which graphic lies under a point. A hit test
 * first syncs layout, then gathers graphics from active root canvases into sort groups, orders
 * them back to front and walks them in reverse. A press picks its press and drag targets from that
 * hit, moves may turn it into a drag, and a release ends it with a click or an end of drag, so
 * calls for one id run down, move, up. Handlers can destroy objects at any point, which is why
 * targets are held as Ref and read again after calls. The free functions at the end find and
 * trigger widgets by name without a hit test.
 */
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// Creates the system on first use, so callers need no setup step and later calls get the same
// instance.
UiInput& Ui(Engine& engine) {
  if (auto* ui = engine.GetSystem<UiInput>()) return *ui;
  return engine.AddSystem<UiInput>(engine);
}

namespace {

// ---- handler dispatch --------------------------------------------------------------------------

template <class T>
bool HasHandler(const GameObject& g) {
  if (!g.activeInHierarchy()) return false;
  for (auto& c : g.components())
    if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled()) return true;
  return false;
}

// Calls every live handler of kind T on g; true when g had one. Handlers may destroy or
// deactivate things, so each one is re-checked just before its call.
template <class T, class F>
bool Execute(GameObject* g, F&& call) {
  // An inactive object counts as having no handler, so the walk up the parents in PointerDown
  // moves on past it.
  if (!g || !g->activeInHierarchy()) return false;
  // Handlers are listed before the first call because a call may change g's component list while
  // it is being walked. The Ref shows whether the raw T* beside it may still be used.
  std::vector<std::pair<Ref<Component>, T*>> handlers;
  for (auto& c : g->components())
    if (auto* h = dynamic_cast<T*>(c.get()); h && c->isActiveAndEnabled())
      handlers.emplace_back(c.get(), h);
  for (auto& [ref, h] : handlers)
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) call(*h);
  // Still true if an earlier handler switched off the rest: what counts is that g had a live
  // handler when the call began.
  return !handlers.empty();
}

// The search starts at g itself, so the nearest object up the parent chain wins. Null g gives
// null.
template <class T>
GameObject* FindHandler(GameObject* g) {
  for (; g; g = g->parent())
    if (HasHandler<T>(*g)) return g;
  return nullptr;
}

// ---- draw order --------------------------------------------------------------------------------

// Position in the whole hierarchy: scene load order, then sibling indices from the root down.
std::vector<int> HierarchyKey(Engine& engine, GameObject& g) {
  // Built from the leaf up and then reversed. Sibling 2 under root 0 in scene 1 is pushed as 2, 0,
  // 1 and becomes {1, 0, 2}. A parent's key is a prefix of its child's, so it compares lower and
  // the parent draws first.
  std::vector<int> key;
  for (GameObject* o = &g; o; o = o->parent()) key.push_back(o->transform().GetSiblingIndex());
  Scene* scene = g.scene();
  int sceneIndex = engine.scenes().sceneCount();  // persistent objects draw over the scenes
  for (int i = 0; i < engine.scenes().sceneCount(); ++i)
    if (engine.scenes().GetSceneAt(i) == scene) sceneIndex = i;
  key.push_back(sceneIndex);
  std::reverse(key.begin(), key.end());
  return key;
}

struct SortGroup {
  int order;
  std::vector<int> key;
  std::vector<Graphic*> graphics;
};

void CollectGroup(Engine& engine, GameObject& root, int order, std::vector<SortGroup>& groups) {
  // An index, not a reference: the recursive call below appends to groups and may move its
  // elements.
  size_t index = groups.size();
  groups.push_back({order, HierarchyKey(engine, root), {}});
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // activeSelf is enough here, because skipping an inactive parent also skips its children.
    if (!g->activeSelf() || g->destroyPending()) continue;
    // Without this test, a nested canvas passed in as root would match again and recurse forever.
    // A nested canvas that does not override sorting stays in the surrounding group.
    if (g != &root) {
      auto* nested = g->GetComponent<Canvas>();
      if (nested && nested->enabled() && nested->overrideSorting) {
        CollectGroup(engine, *g, nested->sortingOrder, groups);
        continue;
      }
    }
    for (auto& c : g->components())
      if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->isActiveAndEnabled())
        groups[index].graphics.push_back(gr);
    auto& kids = g->children();
    // Pushed in reverse so the first child is popped first. This gives parent before children and
    // siblings in order, which is back-to-front draw order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
  }
}

bool Hittable(const Graphic& g, Vector2 screen) {
  return g.raycastTarget && g.isActiveAndEnabled() && GroupsBlockRaycasts(g.gameObject()) &&
         g.Raycast(screen);
}

}  // namespace

// ---- canvases and layout -----------------------------------------------------------------------

void UiInput::Register(Canvas* c) {
  for (auto& r : canvases_)
    if (r.get() == c) return;
  canvases_.emplace_back(c);
}

void UiInput::Unregister(Canvas* c) {
  // Dead entries are swept out along with c.
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

// Dead refs are erased first, so the loop can use r.get() without a null check. The result is a
// separate list of raw pointers, to be used before anything can destroy a canvas.
std::vector<Canvas*> UiInput::ActiveCanvases() {
  std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  std::vector<Canvas*> out;
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c->isActiveAndEnabled() && !c->gameObject().destroyPending())
      out.push_back(c);
  return out;
}

void UiInput::BeforeFrame(Engine&) {
  for (Canvas* c : ActiveCanvases())
    if (c->isRootCanvas()) c->Refresh();
}

void UiInput::UpdateLayout() {
  for (Canvas* c : ActiveCanvases()) {
    if (!c->isRootCanvas()) continue;
    c->Refresh();
    // A parent is popped and synced before its children are pushed, so each rect is synced after
    // the one above it. Sibling order does not matter here.
    std::vector<GameObject*> stack{&c->gameObject()};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeSelf()) continue;
      if (auto* rt = g->GetComponent<RectTransform>()) rt->Sync();
      for (auto& ch : g->children()) stack.push_back(ch.get());
    }
  }
}

void UiInput::Draw(Engine&) {
  UpdateLayout();
}

std::vector<Graphic*> UiInput::GraphicsInDrawOrder() {
  UpdateLayout();
  std::vector<SortGroup> groups;
  for (Canvas* c : ActiveCanvases())
    if (c->isRootCanvas()) CollectGroup(engine_, c->gameObject(), c->sortingOrder, groups);
  // Sorting order decides first, and hierarchy position breaks ties. Graphics within a group keep
  // their collected order.
  std::stable_sort(groups.begin(), groups.end(), [](const SortGroup& a, const SortGroup& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.key < b.key;
  });
  std::vector<Graphic*> out;
  for (auto& g : groups) out.insert(out.end(), g.graphics.begin(), g.graphics.end());
  return out;
}

void UiInput::SetSpriteSize(const std::string& sprite, Vector2 pixels) {
  for (auto& [name, size] : spriteSizes_)
    if (name == sprite) {
      size = pixels;
      return;
    }
  spriteSizes_.emplace_back(sprite, pixels);
}

// When the sprite is unknown, pixels is left untouched and the result is false.
bool UiInput::SpriteSize(const std::string& sprite, Vector2& pixels) const {
  for (auto& [name, size] : spriteSizes_)
    if (name == sprite) {
      pixels = size;
      return true;
    }
  return false;
}

// ---- hit tests ---------------------------------------------------------------------------------

std::vector<Graphic*> UiInput::RaycastAll(Vector2 screen) {
  // This runs a full layout pass and sort, so results reflect the current hierarchy, at that cost
  // per call.
  std::vector<Graphic*> all = GraphicsInDrawOrder();
  std::vector<Graphic*> hits;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (Hittable(**it, screen)) hits.push_back(*it);
  return hits;
}

GameObject* UiInput::Raycast(Vector2 screen) {
  std::vector<Graphic*> all = GraphicsInDrawOrder();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (Hittable(**it, screen)) return &(*it)->gameObject();
  return nullptr;
}

// ---- pointers ----------------------------------------------------------------------------------

UiInput::Pointer* UiInput::FindPointer(int id) {
  for (auto& p : pointers_)
    if (p->data.pointerId == id) return p.get();
  return nullptr;
}

const UiInput::Pointer* UiInput::FindPointer(int id) const {
  for (auto& p : pointers_)
    if (p->data.pointerId == id) return p.get();
  return nullptr;
}

UiInput::Pointer& UiInput::PointerFor(int id) {
  if (Pointer* p = FindPointer(id)) return *p;
  // Each Pointer has its own allocation, so references to it survive growth of pointers_ when a
  // handler starts another pointer.
  pointers_.push_back(std::make_unique<Pointer>());
  pointers_.back()->data.pointerId = id;
  return *pointers_.back();
}

bool UiInput::IsPointerDown(int id) const {
  const Pointer* p = FindPointer(id);
  return p && p->down;
}

void UiInput::PointerDown(Vector2 screen, int id) {
  if (IsPointerDown(id))
    PointerUp(PointerFor(id).data.position, id);  // a lost release ends the old press
  Pointer& p = PointerFor(id);
  PointerEventData& d = p.data;
  // Wipes what the last press left behind. pressPosition then stays fixed until the next press, as
  // the origin for the drag threshold.
  d = PointerEventData{};
  d.pointerId = id;
  d.position = screen;
  d.pressPosition = screen;
  d.eligibleForClick = true;
  p.down = true;
  GameObject* hit = Raycast(screen);
  d.pointerCurrentRaycast = hit;
  d.rawPointerPress = hit;

  GameObject* press = nullptr;
  // The press climbs from the hit object and stops at the first one with a live down handler, so
  // pressing a label inside a button can press the button.
  for (GameObject* g = hit; g; g = g->parent())
    if (Execute<IPointerDownHandler>(g, [&](IPointerDownHandler& h) { h.OnPointerDown(d); })) {
      press = g;
      break;
    }
  hit = d.rawPointerPress.get();  // a handler may have destroyed it
  // With no down handler in the chain, the nearest click handler becomes the press target, so the
  // release can still match it and click.
  if (!press) press = FindHandler<IPointerClickHandler>(hit);
  d.pointerPress = press;
  // Found separately from the press target: a button inside a draggable list can be pressed while
  // the list is the drag candidate.
  d.pointerDrag = FindHandler<IDragHandler>(hit);
  Execute<IInitializePotentialDragHandler>(
      d.pointerDrag.get(),
      [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void UiInput::PointerMove(Vector2 screen, int id) {
  Pointer* p = FindPointer(id);
  if (!p || !p->down) return;
  PointerEventData& d = p->data;
  // Must be taken before position is overwritten. A move to the same spot ends below with no event
  // sent.
  d.delta = screen - d.position;
  d.position = screen;
  if (d.delta == Vector2{}) return;
  d.pointerCurrentRaycast = Raycast(screen);
  // Squared lengths avoid a root. With a threshold of 10, an offset of (6, 8) gives 36 + 64 = 100,
  // which meets 100 and counts as past.
  bool pastThreshold = (screen - d.pressPosition).sqrMagnitude() >= dragThreshold * dragThreshold;
  // Returning to the start does not restore the click within this press.
  if (pastThreshold) d.eligibleForClick = false;
  if (!d.dragging && d.pointerDrag && (pastThreshold || !d.useDragThreshold)) {
    Execute<IBeginDragHandler>(d.pointerDrag.get(),
                               [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
    d.eligibleForClick = false;
    // The drag owns the pointer now: the pressed widget lets go and will not click.
    if (GameObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      d.pointerPress.reset();
    }
  }
  // The move that begins a drag also sends its first OnDrag.
  if (d.dragging) Execute<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void UiInput::PointerUp(Vector2 screen, int id) {
  Pointer* p = FindPointer(id);
  if (!p || !p->down) return;
  // Brings the pointer to the release point first, so a jump straight from press to a distant
  // release still begins a drag before ending it.
  PointerMove(screen, id);
  PointerEventData& d = p->data;
  d.delta = {};
  GameObject* hit = Raycast(screen);
  d.pointerCurrentRaycast = hit;
  p->down = false;  // before the handlers run: one that presses again starts a fresh press

  if (GameObject* press = d.pointerPress.get())
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  // Read again because OnPointerUp may have destroyed the target.
  GameObject* press = d.pointerPress.get();
  // Compares click handlers, not the graphics hit: pressing a button's icon and releasing on its
  // label still clicks. Releasing over another widget does not.
  GameObject* clickTarget = FindHandler<IPointerClickHandler>(d.pointerCurrentRaycast.get());
  if (press && d.eligibleForClick && press == clickTarget) {
    lastClick_ = press;
    Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  }
  if (d.dragging)
    Execute<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress.reset();
  d.pointerDrag.reset();
}

GameObject* UiInput::ClickAt(Vector2 screen) {
  lastClick_.reset();
  PointerDown(screen, kSyntheticPointer);
  PointerUp(screen, kSyntheticPointer);
  // Null when nothing was clicked, or when the click handler destroyed the clicked object.
  return lastClick_.get();
}

GameObject* UiInput::Drag(Vector2 from, Vector2 to, int steps) {
  steps = std::max(1, steps);
  PointerDown(from, kSyntheticPointer);
  // Saved now because PointerUp clears pointerDrag.
  Ref<GameObject> target = PointerFor(kSyntheticPointer).data.pointerDrag;
  // With 4 steps from (0, 0) to (100, 0), moves go to x = 25, 50, 75 and 100.
  for (int i = 1; i <= steps; ++i)
    PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)),
                kSyntheticPointer);
  PointerUp(to, kSyntheticPointer);
  return target.get();
}

// ---- programmatic use --------------------------------------------------------------------------

namespace {
// Checks state, not position, so a widget hidden behind another still passes. Null gives false.
bool ReachableLikeAPointer(const Selectable* s) {
  return s && s->isActiveAndEnabled() && s->IsInteractable() &&
         GroupsBlockRaycasts(s->gameObject());
}

GameObject* FindByName(GameObject& root, std::string_view name, bool includeInactive,
                       bool needButton) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Skips the whole branch, so nothing below an inactive object is searched.
    if (!includeInactive && !g->activeInHierarchy()) continue;
    // When a button is required, an object with the right name but no Button is passed over and
    // the search goes on.
    if (g->name == name && (!needButton || g->GetComponent<Button>())) return g;
    auto& kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

GameObject* FindUi(GameObject& root, std::string_view nameOrPath, bool includeInactive,
                   bool needButton) {
  // A plain name matches at any depth, root included, while a path is resolved from root.
  if (nameOrPath.find('/') == std::string_view::npos)
    return FindByName(root, nameOrPath, includeInactive, needButton);
  Transform* t = root.transform().Find(nameOrPath);
  if (!t) return nullptr;
  GameObject& g = t->gameObject();
  if (!includeInactive && !g.activeInHierarchy()) return nullptr;
  return &g;
}
}  // namespace

bool ClickButton(Button* button) {
  if (!ReachableLikeAPointer(button)) return false;
  button->onClick.Raise();
  return true;
}

bool ClickToggle(Toggle* toggle) {
  if (!ReachableLikeAPointer(toggle)) return false;
  toggle->SetIsOn(!toggle->isOn());
  return true;
}

GameObject* FindUiObject(GameObject& root, std::string_view nameOrPath, bool includeInactive) {
  return FindUi(root, nameOrPath, includeInactive, false);
}

Button* FindButton(GameObject& root, std::string_view nameOrPath, bool includeInactive) {
  GameObject* g = FindUi(root, nameOrPath, includeInactive, true);
  // Needed for paths, where FindUi does not check for a Button.
  return g ? g->GetComponent<Button>() : nullptr;
}

Button* FindButton(Engine& engine, std::string_view nameOrPath) {
  for (Canvas* c : Ui(engine).ActiveCanvases()) {
    if (!c->isRootCanvas()) continue;
    GameObject& root = c->gameObject();
    std::string_view path = nameOrPath;
    // A path may start at the canvas itself ("Canvas/Garage/Play") or below it ("Garage/Play").
    if (size_t slash = path.find('/');
        slash != std::string_view::npos && path.substr(0, slash) == root.name)
      path.remove_prefix(slash + 1);
    // Stripping "Canvas/Play" leaves "Play", which has no slash and so is searched at any depth.
    // The first canvas with a match wins.
    if (Button* b = FindButton(root, path)) return b;
  }
  return nullptr;
}

Vector2 ScreenCenter(const RectTransform& rt) {
  return rt.worldRect().center();
}
