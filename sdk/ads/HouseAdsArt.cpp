// How the house adverts look and where their buttons are.
#include <algorithm>
#include <cmath>

#include "content/art/Pictures.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/host/OverlayArt.h"
#include "services/AdsController.h"

namespace sdk {
namespace {

using eng::Rect;
using eng::Vec2;
using eng::Vec4;

// Draw and HandleInput both take these boxes from LayOut, so a click is tested against the
// rectangles the player sees. They are in pixels with y running down: the hero is at the top of
// the card and the action button at its foot.
struct CardLayout {
  Rect card, hero, close, action;
  float unit;  // a text size step that follows the card
};

// Fits the card to the tighter of width and height. At 1920 x 1080 the width is min(1574, 1404) =
// 1404 and the height min(927, 929) = 927, which makes unit about 38.6. Nearly everything on the
// card is sized in units, so it scales as a whole.
CardLayout LayOut(float w, float h) {
  CardLayout l;
  const float cw = std::min(w * 0.82f, h * 1.3f), ch = std::min(cw * 0.66f, h * 0.86f);
  l.card = {(w - cw) * 0.5f, (h - ch) * 0.5f, cw, ch};
  l.unit = std::max(8.0f, ch / 24);
  l.hero = {l.card.x, l.card.y, cw, ch * 0.64f};
  // On a small card, unit can be 8 and 1.9 units only 15 pixels, so a floor of 22 keeps the button
  // large enough to hit.
  const float c = std::max(22.0f, l.unit * 1.9f);
  l.close = {l.card.x + cw - c - l.unit * 0.6f, l.card.y + l.unit * 0.6f, c, c};
  const float bw = std::min(cw * 0.36f, l.unit * 13), bh = l.unit * 2.3f;
  l.action = {l.card.x + (cw - bw) * 0.5f, l.card.y + ch - bh - l.unit * 1.1f, bw, bh};
  return l;
}

// The card common to both adverts: backdrop, featured game, call to action.
void DrawCard(const CardLayout& l, const HouseGame& game, float fade) {
  art::Fill(l.card, art::kNight);
  // Only the hero picture fades in; the card, its texts and the button are at full strength from
  // the first frame.
  eng::Pictures::SetColor(Vec4(1, 1, 1, fade));
  eng::Pictures::Draw(l.hero, content::TitleBackdrop());
  // The fade takes the card's own colour to blend the hero into it. It begins 45% down the hero
  // and is 56% high, so it runs 1% past the lower edge and covers the joint.
  eng::Pictures::SetColor(Vec4(art::kNight.r, art::kNight.g, art::kNight.b, 1));
  eng::Pictures::Draw({l.hero.x, l.hero.y + l.hero.height * 0.45f, l.hero.width, l.hero.height * 0.56f},
                      content::FadePicture(true));
  const float cx = l.card.x + l.card.width * 0.5f;
  // Titles differ in length, so the size starts at 2.6 units and shrinks until the text fits 86%
  // of the card.
  art::Centred(game.title, art::FitSize(game.title, static_cast<int>(l.unit * 2.6f), true, l.card.width * 0.86f), true,
               cx, l.hero.y + l.hero.height * 0.86f, art::kEmber);
  art::Centred(game.tagline, static_cast<int>(l.unit * 1.05f), false, cx, l.hero.y + l.hero.height + l.unit * 1.2f,
               art::kCream);
  art::Centred("FREE  -  from the makers of HOLDOUT", static_cast<int>(l.unit * 0.8f), false, cx,
               l.hero.y + l.hero.height + l.unit * 2.7f, art::kMuted);
  art::Button(l.action, "PLAY FREE", static_cast<int>(l.unit * 1.1f), art::kAmber, Vec4(0.12f, 0.05f, 0.04f, 1));
  art::Frame(l.card, std::max(1.5f, l.unit * 0.12f), Vec4(art::kAmber.r, art::kAmber.g, art::kAmber.b, 0.55f));
  art::AdTag(l.card, l.unit);
}

}  // namespace

Rect HouseAds::BannerStrip(float w, float h) {
  const float bh = holdout::AdsController::GetHeightInPixels(holdout::BannerSize::Smart);
  return {0, h - bh, w, bh};
}

Rect HouseAds::BannerPlayButton(Rect strip) {
  const float bh = strip.height, pad = bh * 0.14f, bw = std::min(strip.width * 0.2f, bh * 2.6f);
  return {strip.x + strip.width - bw - pad * 2.5f, strip.y + bh * 0.22f, bw, bh * 0.56f};
}

void HouseAds::DrawBanner(Rect strip) const {
  const float w = strip.width, bh = strip.height;
  const HouseGame& game = Featured();
  art::Fill(strip, Vec4(art::kNight.r, art::kNight.g, art::kNight.b, 0.96f));
  art::Fill({0, strip.y, w, std::max(1.0f, bh * 0.05f)}, art::kAmber);
  const float pad = bh * 0.14f, icon = bh - 2 * pad;
  eng::Pictures::SetColor(Vec4(1));
  eng::Pictures::Draw({pad, strip.y + pad, icon * 1.6f, icon}, content::TitleBackdrop());
  art::Frame({pad, strip.y + pad, icon * 1.6f, icon}, 1, Vec4(art::kAmber.r, art::kAmber.g, art::kAmber.b, 0.7f));
  const float tx = pad * 2 + icon * 1.6f;
  const float room = w - tx - std::min(w * 0.2f, bh * 2.6f) - pad * 4;
  art::Text(game.title, art::FitSize(game.title, static_cast<int>(bh * 0.3f), true, room), true, tx,
            strip.y + bh * 0.36f, art::kEmber);
  art::Text(game.tagline, static_cast<int>(bh * 0.22f), false, tx, strip.y + bh * 0.7f, art::kCream);
  art::Button(BannerPlayButton(strip), "PLAY", static_cast<int>(bh * 0.26f), art::kAmber,
              Vec4(0.12f, 0.05f, 0.04f, 1));
  art::Text("Ad", static_cast<int>(bh * 0.18f), false, w - pad, strip.y + bh * 0.12f + 2, art::kMuted, true);
}

std::string HouseAds::LayoutName() const {
  return showing_ == AdShowing::Interstitial ? "Interstitial" : showing_ == AdShowing::Rewarded ? "RewardedVideo" : "AdvertBanner";
}

void HouseAds::Draw(float w, float h) {
  if (showing_ == AdShowing::None) {
    if (!bannerVisible_) return;
    const Rect strip = BannerStrip(w, h);
    art::Record("Banner", "image", strip, "", true);  // a tap on a banner is the advert's
    // The strip stays the same while the featured game and the screen do, so
    // it is painted once into a picture and then drawn in one call.
    const Vec2 at(0, std::floor(strip.y));
    const int pw = static_cast<int>(std::ceil(w)), ph = static_cast<int>(std::ceil(h - at.y));
    const std::string key = std::string(Featured().title) + "\n" + std::to_string(pw) + "x" + std::to_string(ph) + "@" + std::to_string(at.y);
    if (key != bannerKey_) {
      const size_t first = eng::Pictures::Queue().size();
      DrawBanner(strip);
      bannerPicture_ = eng::BakePictures(eng::Pictures::TakeFrom(first), at, pw, ph, "advert strip");
      bannerKey_ = key;
    }
    if (!bannerPicture_) {
      DrawBanner(strip);
      return;
    }
    eng::Pictures::SetColor(Vec4(1));
    eng::Pictures::Draw({at.x, at.y, static_cast<float>(pw), static_cast<float>(ph)}, bannerPicture_);
    return;
  }

  art::Fill({0, 0, w, h}, Vec4(0.02f, 0.01f, 0.03f, 0.82f));
  const CardLayout l = LayOut(w, h);
  art::Record("Card", "image", l.card);
  const float appear = std::clamp(shownFor_ * 4, 0.0f, 1.0f);
  DrawCard(l, Featured(), appear);

  if (showing_ == AdShowing::Interstitial) {
    const int left = static_cast<int>(std::ceil(kInterstitialCloseAfter - shownFor_));
    art::CloseButton(l.close, CloseActive(), std::to_string(std::max(left, 1)));
    return;
  }
  // The rewarded "video": walkers crossing the backdrop, a countdown and a progress bar.
  const float t = shownFor_;
  for (int i = 0; i < 7; ++i) {
    const float phase = std::fmod(t * (0.06f + 0.013f * static_cast<float>(i % 3)) + 0.143f * static_cast<float>(i), 1.0f);
    const float s = l.hero.height * (0.16f + 0.05f * static_cast<float>(i % 3));
    const float x = l.hero.x + l.hero.width * (1.0f - phase) - s * 0.25f;
    const float bob = std::sin(t * 5 + static_cast<float>(i)) * s * 0.02f;
    if (x < l.hero.x || x + s * 0.5f > l.hero.x + l.hero.width) continue;
    eng::Pictures::SetColor(Vec4(0.05f, 0.03f, 0.06f, 0.92f));
    eng::Pictures::Draw({x, l.hero.y + l.hero.height * 0.74f - s + bob, s * 0.5f, s}, art::Walker());
  }
  const float left = std::max(0.0f, kRewardedSeconds - t);
  const Rect bar{l.card.x, l.hero.y + l.hero.height - l.unit * 0.35f, l.card.width, l.unit * 0.35f};
  art::Fill(bar, Vec4(0, 0, 0, 0.6f));
  art::Fill({bar.x, bar.y, bar.width * std::clamp(t / kRewardedSeconds, 0.0f, 1.0f), bar.height}, art::kAmber);
  const Rect badge{l.card.x + l.card.width - l.unit * 10.5f, l.close.y + l.close.height + l.unit * 0.6f,
                   l.unit * 9.9f, l.unit * 1.9f};
  art::Fill(badge, Vec4(0.05f, 0.03f, 0.07f, 0.8f));
  art::Centred("Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s",
               static_cast<int>(l.unit * 0.95f), true, badge.x + badge.width * 0.5f, badge.y + badge.height * 0.5f,
               art::kAmber);
  art::CloseButton(l.close, true, "");
  art::Centred("Close now and the reward is lost", static_cast<int>(l.unit * 0.7f), false,
               l.card.x + l.card.width * 0.5f, l.card.y + l.card.height + l.unit * 1.2f, art::kMuted);
}

bool HouseAds::HandleInput(const eng::InputEvent& e, float w, float h) {
  if (e.kind == eng::InputEventKind::KeyDown && !e.repeat && e.key == eng::Key::Escape) return Close();
  if (e.kind != eng::InputEventKind::MouseDown || e.button != eng::MouseButton::Left) return false;
  const CardLayout l = LayOut(w, h);
  const eng::Vec2 p = art::EventPoint(e.position, h);
  if (art::Inside(l.close, p.x, p.y)) return Close();
  if (art::Inside(l.action, p.x, p.y)) {
    OpenStorePage();  // the advert stays, as the player comes back to it
    return true;
  }
  return false;
}

}  // namespace sdk
