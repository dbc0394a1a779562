#pragma once
// The daily login reward: a row of numbered days, each with coins or a car; the current login
// day's reward can be claimed once. The day counter and the once-a-day flags are advanced by the
// game controller's daily-login check; the claim pop-up shows what was paid.

#include "game/catalog_records.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/template.h"
#include "ui/popup_base.h"

class Button;
class GameObject;
class Image;
class Text;
class UIDaily;

// One day of the row.
class UIDailyItem : public Component {
 public:
  Ref<Image> imgThumb;
  Ref<Text> txtDay, txtNumber;
  Ref<GameObject> icLock;      // a day still to come
  Ref<GameObject> bgSelected;  // the day to claim now
  Ref<GameObject> bgGetted;    // a day claimed
  RewardModel currentReward;   // the entry shown

  void SetData(const RewardModel& reward);  // coins and cars; other types are not filled

 private:
  friend class UIDaily;
  bool clickBound_ = false;  // its button already calls the daily screen
};

class UIDaily : public PopupBase {
 public:
  RewardData dailyData;          // the table (catalog)
  Template DailyItem;            // one day item (with UIDailyItem and a Button)
  Ref<GameObject> DailyContent;  // parent of the day items
  Vector2 itemStep{225, 0};      // from one day item to the next

  void InitDaily();               // builds or refreshes the row
  void OnClaim();                 // the current day's button
  void ClaimDaily(int multiple);  // pays the current day once
  void OnClose();                 // back to the garage

  void Awake() override;     // the table from the catalog when none was set
  void OnEnable() override;  // base, then InitDaily

 private:
  void OnItemClicked(UIDailyItem* item);
};

// A plain screen with the coin balance; nothing opens it.
class pupDailyReward : public PopupBase {
 public:
  Ref<Text> txtCoin;
  void OnClose();
  void OnEnable() override;
};
