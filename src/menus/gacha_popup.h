#pragma once
// PupGacha: the spin wheel. One free spin a day, more by rewarded advertisement; the wheel turns
// several circles on a smootherstep curve and stops on the chosen sector, and the prize is
// credited and stored the moment it is chosen, then revealed on a flipping card.

#include <vector>

#include "game/catalog_records.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/template.h"
#include "ui/popup_base.h"

class Button;
class GameObject;
class Image;
class ParticleSystem;
class Text;
class Transform;

float Smootherstep(float t);  // t^3 (t (6t - 15) + 10), clamped to [0, 1]

class PupGacha : public PopupBase {
 public:
  // ---- scene fields, in declared order --------------------------------------------------------
  Ref<Button> TurnButton;        // interactable only while the wheel stands
  Ref<GameObject> Circle;        // the wheel that turns
  Ref<GameObject> Arrow;         // the pointer
  Template GachaItem;            // one sector: child 0 icon image, child 1 value text
  GachaData gachaData;           // the sectors (catalog)
  Ref<GameObject> GachaContent;  // parent of the sectors
  Ref<Button> btnSpin, btnSpinAds;
  Ref<GameObject> RewardPanel;
  Ref<GameObject> Reward;  // the flipping card
  Ref<Image> imgThumb, imgIcon;
  Ref<Text> txtValue;
  bool randomReward = false;  // off: always the entry at index 1
  int fullCircles = 5;
  Ref<ParticleSystem> animReward;
  float angleOffset = 0;    // degrees added to the stop angle
  bool _isStarted = false;  // turning
  std::vector<float> _sectorsAngles;
  float _finalAngle = 0, _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int gachaAward = 0;
  int totalGoldCollect = 0;  // read by no operation
  float maxLerpRotationTime = 4;
  float currentSector = 0;  // nothing reads it

  // ---- operations -----------------------------------------------------------------------------
  void OnSpin();       // free spin, else a rewarded advertisement
  void OnClose();      // back to the garage
  void RotateArrow();  // nudges the pointer
  void InitGacha();    // one sector per entry
  bool busy() const { return _isStarted || revealing_; }

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;  // base, then InitGacha
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void StartTurn();  // the turn set up and the prize credited
  Routine TurnWheel();
  Routine GiveAward();
  void ShowSpinButtons();
  void ResetCard();
  void OnReward(bool isDone);
  SubscriptionId rewardSub_ = 0;
  bool revealing_ = false;
};
