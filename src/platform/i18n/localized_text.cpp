/*
 * Fills the Text beside this component and rewrites it in LateUpdate when the Localization version
 * differs from the one last shown.
 */
#include "platform/i18n/localized_text.h"

#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

void LocalizedText::Refresh() {
  shownVersion_ = Localization::Instance().version();
  if (Text* text = GetComponent<Text>()) text->text = args.empty() ? Tr(key) : TrFormat(key, args);
}

void LocalizedText::OnEnable() {
  Refresh();
}

void LocalizedText::LateUpdate() {
  if (Localization::Instance().version() != shownVersion_) Refresh();
}
