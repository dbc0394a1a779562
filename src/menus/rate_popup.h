#pragma once
// pupRate: asks for a store review after an early level and pays a coin bonus once; the
// review itself goes to the in-app review service, or to the game's store page when that
// service cannot show one.

#include <functional>
#include <string>

#include "platform/core/routine.h"
#include "ui/popup_base.h"

class pupRate : public PopupBase {
 public:
  // ---- scene fields ---------------------------------------------------------------------------
  std::string appID_ios;  // the app's store identifiers
  std::string bundle_android;
  std::string storeUrl;  // the game's store page (https); empty: from bundle_android

  // ---- buttons --------------------------------------------------------------------------------
  void OnClickRate();    // review, bonus once, close
  void OnClickIgnore();  // close; offered again next time

  // ---- review flow ----------------------------------------------------------------------------
  static Routine RequestReview(std::function<void(bool)> onDone);
  std::string StorePageUrl() const;  // storeUrl, else the store's details page of bundle_android

  // ---- hooks ----------------------------------------------------------------------------------
  void OnEnable() override;   // in a level: medium rectangle hidden
  void OnDisable() override;  // in a level: shown again
};

// pupTextNotify: a title, a text and a confirm action (a purchase, mostly), run at most once.
class Text;
class pupTextNotify : public PopupBase {
 public:
  Ref<Text> txtTitle, txtContent;
  std::function<void()> confirmAction;  // empty: none
  Event<> confirmed;                    // after the action ran (the event form of the action)

  void SetData(const std::string& title, const std::string& content,
               std::function<void()> confirm);  // replaces the action
  void OnClose();                               // close sound, hide
  void OnConfirm();                             // the action once, then cleared
};

// pupComing: the "coming soon" panel; the scene hides it.
class pupComing : public Component {
 public:
  void OnClose();  // close sound
};
