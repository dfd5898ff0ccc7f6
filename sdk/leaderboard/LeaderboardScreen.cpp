// How the leaderboard overlay looks.
#include <algorithm>

#include "sdk/host/OverlayArt.h"
#include "sdk/leaderboard/LocalLeaderboard.h"

namespace sdk {

using eng::Rect;
using eng::Vec4;

void LocalLeaderboard::Draw(float w, float h) {
  if (!view_) return;
  const LeaderboardView& v = *view_;
  art::Fill({0, 0, w, h}, Vec4(0.02f, 0.01f, 0.03f, 0.8f));
  art::Record("Backdrop", "image", {0, 0, w, h}, "", true);  // a click anywhere closes it
  const float pw = std::min(w * 0.7f, h * 1.15f), ph = std::min(h * 0.9f, pw * 0.95f);
  const Rect panel{(w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph};
  const float u = ph / 30;  // one step of the layout
  art::Fill(panel, art::kNight);
  art::Record("Panel", "image", panel);
  art::Frame(panel, std::max(1.5f, u * 0.12f), Vec4(art::kAmber.r, art::kAmber.g, art::kAmber.b, 0.55f));
  const float cx = panel.x + pw * 0.5f;
  art::Centred("LEADERBOARD", static_cast<int>(u * 2.2f), true, cx, panel.y + u * 2.4f, art::kEmber);
  art::Centred("Most zombies killed in one game", static_cast<int>(u * 0.95f), false, cx, panel.y + u * 4.4f,
               art::kMuted);

  // Columns: rank, name, kills, date.
  const float left = panel.x + u * 1.6f, right = panel.x + pw - u * 1.6f;
  const float xRank = left + u * 2.2f, xName = left + u * 3.4f, xKills = right - u * 9.5f, xDate = right - u * 0.8f;
  const int text = static_cast<int>(u * 0.95f);
  float y = panel.y + u * 6.4f;
  art::Text("#", text, true, xRank, y, art::kAmber, true);
  art::Text("NAME", text, true, xName, y, art::kAmber);
  art::Text("KILLS", text, true, xKills, y, art::kAmber, true);
  art::Text("DATE", text, true, xDate, y, art::kAmber, true);
  art::Fill({left, y + u * 0.8f, right - left, std::max(1.0f, u * 0.08f)}, Vec4(art::kAmber.r, art::kAmber.g, art::kAmber.b, 0.5f));

  const float rowH = u * 1.6f;
  auto row = [&](const ScoreRow& r, float cy, int index) {
    const Rect band{left, cy - rowH * 0.5f, right - left, rowH};
    if (r.own) art::Fill(band, Vec4(art::kAmber.r, art::kAmber.g, art::kAmber.b, 0.28f));
    else if (index % 2 == 0) art::Fill(band, Vec4(art::kDusk.r, art::kDusk.g, art::kDusk.b, 0.45f));
    if (r.own) art::Fill({left, band.y, u * 0.25f, rowH}, art::kAmber);
    const Vec4 ink = r.own ? art::kCream : Vec4(art::kCream.r, art::kCream.g, art::kCream.b, 0.85f);
    art::Text(std::to_string(r.rank), text, r.rank <= 3 || r.own, xRank, cy, r.rank <= 3 ? art::kAmber : ink, true);
    std::string name = r.name.size() > 24 ? r.name.substr(0, 23) + "..." : r.name;
    art::Text(r.own ? name + "  (you)" : name, text, r.own, xName, cy, ink);
    art::Text(std::to_string(r.kills), text, true, xKills, cy, ink, true);
    art::Text(r.date.substr(0, 10), text, false, xDate, cy, art::kMuted, true);
  };
  y += u * 2.0f;
  if (v.top.empty())
    art::Centred("No scores yet: hold out and kill a few", text, false, cx, y + rowH * 2, art::kMuted);
  for (size_t i = 0; i < v.top.size(); ++i) row(v.top[i], y + rowH * static_cast<float>(i), static_cast<int>(i));
  if (v.ownBelow) {
    const float dots = y + rowH * static_cast<float>(LocalLeaderboard::kRows) + u * 0.1f;
    art::Centred(". . .", text, true, cx, dots, art::kMuted);
    row(*v.ownBelow, dots + rowH, 1);
  }
  // Online: where the rows come from, above the closing hint.
  if (!v.note.empty())
    art::Centred(v.note, static_cast<int>(u * 0.75f), false, cx, panel.y + ph - u * 2.35f, art::kAmber);
  art::Centred("Esc or click to close", static_cast<int>(u * 0.8f), false, cx, panel.y + ph - u * 1.3f,
               art::kMuted);
}

}  // namespace sdk
