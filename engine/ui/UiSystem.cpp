#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/BehaviourCast.h"
#include "engine/core/Object.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiTextField.h"

namespace eng {
namespace {

// What the walk needs of one interface object, found in one pass over its
// behaviours: its box, its group and its widgets (the first box and group,
// as Object::Get finds them; a behaviour is at most one of the three).
struct Parts {
  UiRect* box = nullptr;
  const UiGroup* group = nullptr;
  UiWidget* widgets[6];
  size_t widgetCount = 0;
  bool moreWidgets = false;  // more than fit: ForEachWidget goes through them all
};
Parts PartsOf(const Object& o) {
  Parts p;
  for (const auto& owned : o.Behaviours()) {
    Behaviour* b = owned.get();
    if (b->Destroyed()) continue;
    if (!p.box && (p.box = BehaviourCast<UiRect>(b))) continue;
    if (!p.group && (p.group = BehaviourCast<UiGroup>(b))) continue;
    if (UiWidget* w = BehaviourCast<UiWidget>(b)) {
      if (p.widgetCount < std::size(p.widgets))
        p.widgets[p.widgetCount++] = w;
      else
        p.moreWidgets = true;
    }
  }
  return p;
}

// What the walk hands its visitor for one object: the object, its box
// (null: it shares its parent's), the box its widgets use (its own or an
// ancestor's), the groups' alpha and touch flag so far.
struct Visit {
  Object& object;
  UiRect* box;
  const UiRect* at;
  float alpha;
  bool blocks;
  const Parts& parts;
};

}  // namespace

// One canvas's active objects in hierarchy order (a parent before its
// children, siblings in order), each with what the walk needs of it, its
// parent's place in the list and the end of its subtree. Made again whenever
// the world's structure changes, so the frames in between only lay out and
// draw. Objects are left out by their own active flag only: a destruction is
// requested without a structure change, so the walk checks that as it goes.
struct UiSystem::Tree {
  static constexpr uint32_t kTop = UINT32_MAX;  // parent of the canvas's children
  struct Node {
    Object* object;
    Parts parts;
    uint32_t parent;  // index in `nodes`, or kTop
    uint32_t end;     // one past the last node of this one's subtree
  };
  // Where the walk placed a node: what its children are laid out in.
  struct Placed {
    const UiRect* at;
    Vec2 size;
    Mat3 toCanvas;
    float alpha;
    bool blocks;
  };
  std::vector<Node> nodes;
  std::vector<Placed> placed;  // the walk's scratch, one per node

  void Add(Object& o, uint32_t parent) {
    for (Object* child : o.Children()) {
      if (!child->ActiveSelf()) continue;
      const auto index = static_cast<uint32_t>(nodes.size());
      nodes.push_back({child, PartsOf(*child), parent, 0});
      Add(*child, index);
      nodes[index].end = static_cast<uint32_t>(nodes.size());
    }
  }

  // Calls `visit` for every object in order, after laying its box out inside
  // its parent's.
  template <class F>
  void Walk(Vec2 canvasSize, F& visit) {
    const Placed top{nullptr, canvasSize, Mat3(1.0f), 1, true};
    placed.resize(nodes.size());
    for (size_t i = 0; i < nodes.size();) {
      const Node& n = nodes[i];
      if (n.object->DestroyRequested()) {
        i = n.end;
        continue;
      }
      const Placed& up = n.parent == kTop ? top : placed[n.parent];
      Placed& here = placed[i];
      here = up;
      if (UiRect* box = n.parts.box) {
        box->Layout(up.size, up.toCanvas);
        here.size = box->LayoutSize();
        here.toCanvas = box->ToCanvas();
        here.at = box;
      }
      if (const UiGroup* g = n.parts.group) {
        here.alpha *= Clamp01(g->alpha);
        here.blocks = here.blocks && g->blocksTouches;
      }
      visit(Visit{*n.object, n.parts.box, here.at, here.alpha, here.blocks, n.parts});
      ++i;
    }
  }
};

namespace {

// Calls `f` on each running widget of the visited object, in behaviour order.
template <class F>
void ForEachWidget(const Visit& v, F&& f) {
  if (v.parts.moreWidgets) {
    for (size_t i = 0; i < v.object.Behaviours().size(); ++i)
      if (auto* w = BehaviourCast<UiWidget>(v.object.Behaviours()[i].get()); w && w->IsActiveAndEnabled()) f(*w);
    return;
  }
  for (size_t i = 0; i < v.parts.widgetCount; ++i)
    if (UiWidget* w = v.parts.widgets[i]; w->IsActiveAndEnabled()) f(*w);
}

// Queues quads for one canvas, through the atlas where pictures fit.
class Painter : public UiPainter {
 public:
  Painter(PictureAtlas& atlas, float unitsPerPixel, float screenHeight)
      : atlas_(atlas), upp_(unitsPerPixel), screenHeight_(screenHeight) {}

  void QuadPart(const UiRect& box, Rect r, const std::shared_ptr<const Picture>& picture, Rect part,
                Vec4 color) override {
    color.a *= alpha;
    if (!(color.a > 0) || !(r.width > 0) || !(r.height > 0)) return;
    const Mat3& m = box.ToCanvas();
    auto pixel = [&](float x, float y) {
      Vec2 c = Vec2(m * Vec3(x, y, 1)) / upp_;
      return Vec2(c.x, screenHeight_ - c.y);
    };
    std::array<Vec2, 4> corners = {pixel(r.x, r.YMax()), pixel(r.XMax(), r.YMax()), pixel(r.XMax(), r.y),
                                   pixel(r.x, r.y)};
    // A picture shown at its own pixel size, unturned, lands on whole pixels
    // so text stays crisp.
    if (picture && corners[0].y == corners[1].y && corners[0].x == corners[3].x &&
        std::fabs(corners[1].x - corners[0].x - part.width * static_cast<float>(picture->width)) < 0.01f &&
        std::fabs(corners[3].y - corners[0].y - part.height * static_cast<float>(picture->height)) < 0.01f) {
      Vec2 shift = glm::round(corners[0]) - corners[0];
      for (Vec2& c : corners) c += shift;
    }
    std::optional<Rect> uv = Placed(picture);
    if (!uv && picture && picture->width <= atlas_.MaxSide() && picture->height <= atlas_.MaxSide()) {
      overflowed = true;  // the page is full: the caller clears it and paints again
      return;
    }
    if (!uv) {
      quads.push_back({corners, picture, part, color});  // too big: a texture of its own
      return;
    }
    if (picture) uv = Rect{uv->x + part.x * uv->width, uv->y + part.y * uv->height, part.width * uv->width,
                           part.height * uv->height};
    quads.push_back({corners, atlas_.Page(), *uv, color});
  }
  float UnitsPerPixel() const override { return upp_; }
  /// Starts a pass over the canvas (again after the atlas was cleared).
  void Begin() {
    quads.clear();
    overflowed = false;
    placed_ = nullptr;
  }

  struct Queued {
    std::array<Vec2, 4> corners;
    std::shared_ptr<const Picture> picture;
    Rect uv;
    Vec4 color;
  };
  std::vector<Queued> quads;
  float alpha = 1;
  bool overflowed = false;

 private:
  // Where the atlas put `picture`. Many quads in a row show one picture (a
  // radar's dots): the answer for the last one is kept, and so is the
  // picture, so its address cannot be taken by another one meanwhile.
  std::optional<Rect> Placed(const std::shared_ptr<const Picture>& picture) {
    if (!picture) return atlas_.White();
    if (picture == placed_) return placedUv_;
    std::optional<Rect> uv = atlas_.Place(picture);
    if (uv) placed_ = picture, placedUv_ = *uv;
    return uv;
  }

  PictureAtlas& atlas_;
  float upp_, screenHeight_;
  std::shared_ptr<const Picture> placed_;
  Rect placedUv_{};
};

}  // namespace

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

UiSystem::Tree& UiSystem::TreeOf(UiCanvas& canvas) {
  const uint64_t version = world_->StructureVersion();
  if (version != treesVersion_) {
    trees_.clear();  // canvases gone since are forgotten too
    treesVersion_ = version;
  }
  std::unique_ptr<Tree>& tree = trees_[&canvas];
  if (!tree) {
    tree = std::make_unique<Tree>();
    tree->Add(canvas.Owner(), Tree::kTop);
  }
  return *tree;
}

UiSystem& UiSystem::Of(World& world) {
  if (auto* m = world.GetModule<UiSystem>()) return *m;
  UiSystem& s = world.AddModule(std::make_unique<UiSystem>());
  s.world_ = &world;
  return s;
}

void UiSystem::Register(UiCanvas* canvas) {
  for (auto& c : canvases_)
    if (c.Get() == canvas) return;
  canvases_.push_back(canvas);
}

void UiSystem::Unregister(UiCanvas* canvas) {
  std::erase_if(canvases_, [canvas](const Ref<UiCanvas>& c) { return !c || c.Get() == canvas; });
}

std::vector<UiCanvas*> UiSystem::Ordered() const {
  std::vector<UiCanvas*> out;
  for (auto& c : canvases_)
    if (UiCanvas* canvas = c.Get(); canvas && canvas->IsActiveAndEnabled()) out.push_back(canvas);
  std::stable_sort(out.begin(), out.end(), [](UiCanvas* a, UiCanvas* b) { return a->order < b->order; });
  return out;
}

void UiSystem::Layout() {
  takers_.clear();
  for (UiCanvas* canvas : Ordered()) {
    auto list = [&](const Visit& v) {
      if (!v.blocks || !v.at) return;
      ForEachWidget(v, [&](UiWidget& w) {
        if (w.TakesTouches()) takers_.push_back({&w, canvas});
      });
    };
    TreeOf(*canvas).Walk(canvas->Size(), list);
  }
}

UiWidget* UiSystem::HitTest(Vec2 pixels, UiCanvas** canvasOut) {
  for (auto it = takers_.rbegin(); it != takers_.rend(); ++it) {
    UiWidget* w = it->widget.Get();
    UiCanvas* canvas = it->canvas.Get();
    const UiRect* box = w ? w->Box() : nullptr;
    if (!box || !canvas) continue;
    if (box->Contains(canvas->FromPixels(pixels))) {
      *canvasOut = canvas;
      return w;
    }
  }
  return nullptr;
}

bool UiSystem::TakesTouchAt(Vec2 pixels) {
  Layout();  // asked between frames, when boxes may have moved since the last layout
  UiCanvas* canvas = nullptr;
  return HitTest(pixels, &canvas) != nullptr;
}

void UiSystem::InputStep(World& world) {
  Input& input = world.GetInput();
  // Only a touch that begins needs the boxes as they are now; the others go
  // to their widget, whose box the last draw pass placed.
  for (const Touch& t : input.AllTouches())
    if (t.phase == TouchPhase::Began) {
      Layout();
      break;
    }
  for (const Touch& t : input.AllTouches()) {
    if (t.phase == TouchPhase::Began) {
      owners_.erase(t.id);
      UiCanvas* canvas = nullptr;
      if (UiWidget* w = HitTest(t.position, &canvas)) {
        input.Claim(t.id);
        owners_[t.id] = {w, canvas};
        w->TouchBegan({t.id, canvas->FromPixels(t.position)}, w->Usable());
      }
      continue;
    }
    auto it = owners_.find(t.id);
    if (it == owners_.end()) continue;
    UiWidget* w = it->second.widget.Get();
    UiCanvas* canvas = it->second.canvas.Get();
    if (!w || !canvas) {
      owners_.erase(it);  // its widget is gone; the touch stays claimed to the end
      continue;
    }
    UiTouch touch{t.id, canvas->FromPixels(t.position)};
    const UiRect* box = w->Box();
    bool showing = w->IsActiveAndEnabled();
    bool inside = showing && box && box->Contains(touch.position);
    bool usable = showing && w->Usable();
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
      owners_.erase(it);
      w->TouchEnded(touch, usable, inside, t.phase == TouchPhase::Cancelled || !showing);
    } else if (t.phase == TouchPhase::Moved) {
      w->TouchMoved(touch, usable, inside);
    }
  }
}

void UiSystem::DrawInterface(World& world) {
  quads_ = 0;
  atlas_.BeginFrame();
  const float screenHeight = static_cast<float>(world.GetScreen().height);
  for (UiCanvas* canvas : Ordered()) {
    Painter painter(atlas_, canvas->UnitsPerPixel(), screenHeight);
    auto paint = [&] {
      painter.Begin();
      auto draw = [&](const Visit& v) {
        if (!v.at || !(v.alpha > 0)) return;
        painter.alpha = v.alpha;
        ForEachWidget(v, [&](UiWidget& w) { w.Paint(painter); });
      };
      TreeOf(*canvas).Walk(canvas->Size(), draw);
    };
    paint();
    if (painter.overflowed) {
      atlas_.Clear();  // holds pictures of earlier frames too: start the page afresh
      paint();
    }
    for (auto& q : painter.quads) Pictures::DrawQuad(q.corners, std::move(q.picture), q.uv, q.color);
    quads_ += painter.quads.size();
  }
}

std::vector<std::string> UiSystem::VisiblePanels() const {
  std::vector<std::string> out;
  for (UiCanvas* canvas : Ordered())
    for (Object* child : canvas->Owner().Children()) {
      if (!child->ActiveSelf() || child->DestroyRequested()) continue;
      const UiGroup* g = child->Get<UiGroup>();
      if (!g || !(g->alpha > 0)) continue;
      out.push_back(child->Name());
    }
  return out;
}

namespace {

// The screen-pixel box (origin top-left) around `local` (box coordinates) of `box`.
Rect PixelBox(const UiRect& box, Rect local, float upp, float screenHeight) {
  Vec2 lo(1e30f), hi(-1e30f);
  for (Vec2 q : {Vec2(local.x, local.y), Vec2(local.XMax(), local.y), Vec2(local.x, local.YMax()),
                 Vec2(local.XMax(), local.YMax())}) {
    Vec2 c = Vec2(box.ToCanvas() * Vec3(q, 1)) / upp;
    lo = glm::min(lo, c), hi = glm::max(hi, c);
  }
  return Rect{lo.x, screenHeight - hi.y, hi.x - lo.x, hi.y - lo.y};
}

// The first showing label at or below `o`, for a button's text.
const UiLabel* LabelIn(const Object& o) {
  if (const UiLabel* l = o.Get<UiLabel>(); l && l->IsActiveAndEnabled() && !l->text.empty()) return l;
  for (const Object* child : o.Children())
    if (child->ActiveSelf())
      if (const UiLabel* l = LabelIn(*child)) return l;
  return nullptr;
}

}  // namespace

std::vector<UiElement> UiSystem::Elements() {
  Layout();
  std::vector<UiElement> out;
  const float screenHeight = static_cast<float>(world_->GetScreen().height);
  const bool suspended = world_->GetInput().Suspended();
  for (UiCanvas* canvas : Ordered()) {
    const float upp = canvas->UnitsPerPixel();
    auto visit = [&](const Visit& v) {
      if (!v.box || !(v.alpha > 0)) return;
      UiButton* button = nullptr;
      UiSlider* slider = nullptr;
      UiLabel* label = nullptr;
      UiImage* image = nullptr;
      ForEachWidget(v, [&](UiWidget& w) {
        if (!button) button = BehaviourCast<UiButton>(&w);
        if (!slider) slider = BehaviourCast<UiSlider>(&w);
        if (!label) label = BehaviourCast<UiLabel>(&w);
        if (!image) image = BehaviourCast<UiImage>(&w);
      });
      if (label && label->text.empty()) label = nullptr;
      if (image && !(image->color.a > 0)) image = nullptr;
      UiWidget* widget = button ? static_cast<UiWidget*>(button) : slider ? static_cast<UiWidget*>(slider)
                       : label  ? static_cast<UiWidget*>(label)  : image;
      if (!widget) return;
      UiElement e;
      std::vector<const Object*> chain;
      for (const Object* o = &v.object; o && o != &canvas->Owner(); o = o->Parent()) chain.push_back(o);
      e.panel = chain.back()->Name();
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) e.path += (e.path.empty() ? "" : "/") + (*it)->Name();
      e.name = v.object.Name();
      e.object = &v.object;
      e.kind = button ? "button" : slider ? "slider" : label ? "label" : "image";
      e.rect = PixelBox(*v.box, Rect{0, 0, v.box->LayoutSize().x, v.box->LayoutSize().y}, upp, screenHeight);
      const UiLabel* text = label ? label : button ? LabelIn(v.object) : nullptr;
      if (text) {
        e.text = text->text;
        if (auto area = text->TextArea(upp); area && text->Box()) e.textRect = PixelBox(*text->Box(), *area, upp, screenHeight);
      }
      if ((button || slider) && v.blocks && !suspended) {
        UiCanvas* hitCanvas = nullptr;
        const Vec2 centre = v.box->CanvasCentre() / upp;
        e.interactive = HitTest(centre, &hitCanvas) == widget;
      }
      out.push_back(std::move(e));
    };
    TreeOf(*canvas).Walk(canvas->Size(), visit);
  }
  return out;
}

std::optional<Rect> UiSystem::TextEntryArea() {
  UiTextField* field = UiTextField::FocusedIn(*world_);
  const UiRect* box = field ? field->Box() : nullptr;
  if (!box || !field->Owner().ActiveInHierarchy()) return std::nullopt;
  UiCanvas* canvas = field->Owner().GetInAncestors<UiCanvas>();
  const auto shown = Ordered();
  if (!canvas || std::find(shown.begin(), shown.end(), canvas) == shown.end()) return std::nullopt;
  const float screenHeight = static_cast<float>(world_->GetScreen().height);
  return PixelBox(*box, Rect{0, 0, box->LayoutSize().x, box->LayoutSize().y}, canvas->UnitsPerPixel(), screenHeight);
}

float UiSystem::UnitsPerPixel() const {
  auto canvases = Ordered();
  if (!canvases.empty()) return canvases.back()->UnitsPerPixel();
  return UiCanvas::kDefaultReferenceHeight / static_cast<float>(std::max(world_->GetScreen().height, 1));
}

}  // namespace eng
