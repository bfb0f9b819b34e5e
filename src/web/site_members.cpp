// The site table and one row of markers per site. Markers are lower case
// (the tests run on the lower-cased text and tags); accented letters are
// written as Windows-1252 bytes, the form the walk hands over.
#include <array>

#include "web/site_rules.h"

namespace pantrela::sites {
namespace {

// Copies the parts in the order given. Under the first-match walk, a rule from an earlier part
// shadows any later rule whose condition also holds, so the order of the parts is the member's
// priority.
Member Join(std::initializer_list<std::vector<Rule>> parts) {
  Member m;
  for (const auto& p : parts) m.insert(m.end(), p.begin(), p.end());
  return m;
}

// ---- Pieces many rows share ----------------------------------------------

// The page's share image, which is the recipe photo on nearly every site.
Rule OgPhoto() {
  // The marker includes the closing quote, so properties such as "og:image:width" do not match.
  // Both quote forms are listed for that reason. Once a photo is taken, NoPhoto fails, so only the
  // first such tag counts.
  return On(NoPhoto() && Tag({R"(og:image")", "og:image'"}), {PhotoFrom({"content="}), Go(21)});
}

// Photo from the first image inside an element: `opener` enters state 20.
std::vector<Rule> PhotoInside(Words opener) {
  // The inner rule is tried after PhotoFrom has run, so state 20 is left only when an address was
  // actually taken. An image with no usable attribute keeps state 20, and the next <img> is tried.
  // The lazy-loading attributes are listed before src, so they are preferred when an image carries
  // both.
  return {On(NoPhoto() && Tag(opener), {Go(20)}),
          On(InState(20) && Tag({"<img"}),
             {PhotoFrom({"data-lazy-src=", "data-src=", "src="})}, {On(!NoPhoto(), {Go(21)})})};
}

// Title collected from the element `opener` opens up to one of `ends`.
std::vector<Rule> TitleFrom(Cond opener, Words ends) {
  // Add runs before the inner rule, so the text just before the closing tag is kept. For <h1>Best
  // <em>Chili</em></h1>, "Best" and "Chili" build "Best Chili" before TitleAcc takes it. Any tag
  // matching an end word closes the title, even one nested inside the element.
  return {On(opener, {Go(10), Clear()}),
          In(10, {Add()}, {On(Tag(ends), {TitleAcc(), Go(11), Clear()})})};
}

// Guarded by NoTitle. The card title rules below have no such guard and stand earlier in their
// members. So a card title replaces an h1 title read before it, and an h1 after the card title is
// ignored.
std::vector<Rule> H1Title() { return TitleFrom(NoTitle() && Tag({"<h1"}), {"/h1>"}); }

// Servings: the element `opener` opens holds the number, up to `ends`.
std::vector<Rule> ServingsFrom(Cond opener, Words ends) {
  // Same shape as TitleFrom, in states 30 and 31. ServAcc keeps the leading integer of the
  // accumulated text, so "4 servings" gives 4.
  return {On(opener, {Go(30), Clear()}),
          In(30, {Add()}, {On(Tag(ends), {ServAcc(), Go(31), Clear()})})};
}

// ---- The members told in full ------------------------------------------

Member TopCollection() {
  // The directions block stands first, so while in state 50 no other rule is reached. The
  // "directions" entry stands before the ingredient block, so that text ends the ingredients by
  // moving to 50 without a final Ing. Text closed by a </div> right after a class="num tag is
  // cleared. Text before a </label>, or after a tag holding "value", is not added to an ingredient
  // line.
  return {
      On(TextIs({"directions"}), {Go(50), Clear()}),
      In(50, {Add()},
         {On(Tag({"topcollection", "print-view", "fullscreen", "recipe-reviews"}), {Go(51), Clear()}),
          On(Tag({"/div>"}) && Prev({R"(class="num)"}), {Clear()}),
          On(Tag({"/li>", "<br", "/p>"}), {Para()})}),
      On(PrevAttr("class", {"units"}), {Go(40), Clear()}),
      In(40, {AddUnless(Tag({"/label"}) || Prev({"value"}))},
         {On(TagAttr("class", {"extras"}) || TagAttr("class", {"deals"}), {Go(41), Clear()}),
          On(Tag({"/h3>", "/h4>"}), {Head()}),
          On(Tag({"/li>"}), {Ing()})}),
      On(Tag({R"(class="servings)"}), {Go(30), Clear()}),
      In(30, {Add()}, {On(Tag({"/span>"}), {ServAcc(), Go(31), Clear()})}),
      On(NoPhoto() && Tag({"image_src"}), {PhotoFrom({"href="}), Go(21)}),
      On(TagAttr("itemprop=", {"image"}), {Go(20), Clear()}),
      On(InState(20) && Tag({"<img"}), {PhotoFrom({"src="}), Go(21)}),
      On((Tag({"<h1"}) && NoTitle()) || Tag({R"(itemprop="name)"}), {Go(10), Clear()}),
      In(10, {Add()}, {On(Tag({"/h1>"}), {TitleAcc(), Go(11), Clear()})}),
  };
}

// While in state 10, each text is appended to the title, and TitleFinish shapes it at </h1> or
// </span>. The photo rule sets no state: it fires only while no photo is taken and leaves the
// current state unchanged.
Member SchemaMarkup() {
  return {
      On(Tag({R"(itemprop="recipeinstructions)"}), {Go(50), Clear()}),
      In(50, {Add()},
         {On(Tag({"/h3>", "/strong>"}), {Sub(kTitle | kColon | kCrAfter)}),
          On(Tag({"/li>"}), {Para(kCrBefore | kCrAfter)}),
          On(Tag({R"(class="ad)", "<h2"}), {Go(51), Clear()})}),
      On(Tag({R"(itemprop="ingredients)"}), {Go(40), Clear()}),
      In(40, {Add()},
         {On(Tag({"/b>"}), {Head(kCrBefore | kColon | kCrAfter)}),
          On(Tag({"/li>"}), {Ing()}),
          On(Tag({"<h2"}), {Go(41), Clear()})}),
      On(Tag({R"(itemprop="recipeyield)"}), {Go(30), Clear()}),
      In(30, {Add()}, {On(Tag({"/span>", "/h3>"}), {ServAcc(), Go(31), Clear()})}),
      On(NoPhoto() && Tag({R"(itemprop="image)"}), {PhotoFrom({"src="})}),
      On(NoTitle() && Tag({R"(itemprop="name)"}), {TitleClear(), Go(10)}),
      In(10, {TitleAppend()}, {On(Tag({"/h1>", "/span>"}), {TitleFinish(), Go(11)})}),
  };
}

// The empty block for state 51 stands first. Once the directions close, every later tag stops
// there, so no servings, photo or title is read after them. The ingredient block has no exit of
// its own; only a "directions" or "preparation" text moves on to state 50. The closing markers of
// the directions flush the last paragraph before entering 51.
Member HeadingWords() {
  // Direction paragraphs here are entity-decoded, stripped of a step number and followed by two
  // CRs.
  const uint32_t para = kDecode | kStrip | kCrCrAfter;
  return {
      In(51, {}),
      On(TextIs({"directions", "preparation"}), {Go(50), Clear()}),
      In(50, {AddUnless(TextHas({"adsbygoogle"}))},
         {On(Tag({"<form", "ad-desktop", "social-sharing"}), {Para(para), Go(51)}),
          On(Tag({"<br", "/li>", "/p>"}), {Para(para)})}),
      On(TextIs({"ingredients"}), {Go(40), Clear()}),
      In(40, {Add()}, {On(Tag({"/b>"}), {Head()}), On(Tag({"/li>", "<br", "/p>", "/dd"}), {Ing()})}),
      On(TextStarts({"yield", "serves ", "(serves"}) || Prev({"recipeyield"}), {ServText()}),
      On(Tag({"caption-box"}) || (TextIs({"email"}) && Tag({"/span>"})), {Go(20)}),
      On(InState(20) && Tag({"<img"}), {PhotoFrom({"src="}), Go(21)}),
      On(NoTitle() && Tag({"<h3"}), {Go(10), Clear()}),
      In(10, {Add()}, {On(Tag({"/h3>"}), {TitleAcc(), Go(11), Clear()})}),
  };
}

// The text between a number_prep tag and the next tag is added, then cleared, so it never reaches
// a paragraph. Each itemprop="name" tag has no NoTitle guard, so it empties the title and starts
// again. The title is appended text with no TitleFinish. Each </span> in either block ends an
// item.
Member StepClasses() {
  return {
      On(Tag({"txt_prep"}), {Go(50), Clear()}),
      In(50, {Add()},
         {On(Prev({"number_prep"}), {Clear()}),
          On(Tag({"box_reviews", "contenuto"}), {Go(51), Clear()}),
          On(Tag({"/span>"}), {Para(kCrBefore | kCrAfter)})}),
      On(Tag({R"(itemprop="ingredients)"}), {Go(40), Clear()}),
      In(40, {Add()},
         {On(Tag({"contenuto", "cooktime", "preptime"}), {Go(41), Clear()}), On(Tag({"/span>"}), {Ing()})}),
      On(Tag({R"(itemprop="image)"}), {PhotoFrom({"src="})}),
      On(TextStarts({"ingredients for"}), {ServText()}),
      On(Tag({R"(itemprop="name)"}), {TitleClear(), Go(10)}),
      In(10, {TitleAppend()}, {On(Tag({"/h1>"}), {Go(11)})}),
  };
}

// Each table row of the ingredient block is one line, its cells joined by Add. The labels "add to
// shopping list" and "ingredients" are skipped. Servings come from the value= attribute of the
// custom_yield field. The title is only the text directly before </h1>, taken by TitleText rather
// than accumulated, and any <h1 restarts it.
Member FormYield() {
  return {
      On(Tag({"recipe-instructions"}), {Go(50), Clear()}),
      In(50, {AddUnless(TextIs({"instructions"}))},
         {On(Tag({"/h3>", "/strong>"}), {Sub(kCrBefore | kTitle | kColon | kCrCrAfter)}),
          On(Tag({"/li>", "/p>"}), {Para()}),
          On(Tag({"recipe-notes", R"(id="comments)"}), {Para(), Go(51)})}),
      On(Tag({R"(class="recipe-ingredients)"}), {Go(40), Clear()}),
      In(40, {AddUnless(TextIs({"add to shopping list", "ingredients"}))},
         {On(Tag({"/h3>"}), {Head(kCrBefore | kColon | kCrAfter)}),
          On(Tag({"/tr>"}), {Ing()}),
          On(Tag({"recipe-method"}), {Go(41), Clear()})}),
      On(Tag({R"(name="custom_yield)"}), {ServAttr("value=")}),
      On(Tag({R"(class="titleimage)"}), {Go(20)}),
      On(InState(20) && Tag({"<img"}), {PhotoFrom({"src="}), Go(21)}),
      On(Tag({"<h1"}), {Go(10)}),
      On(InState(10) && Tag({"/h1>"}), {TitleText(), Go(11)}),
  };
}

// ---- Recipe plugins many sites share -------------------------------------

// The recipe card of the WP Recipe Maker plugin.
Member RecipeMakerCard() {
  // The directions entry stands first, so reaching the instructions container while in the
  // ingredients moves straight to state 50. In both blocks, </h3> clears the card's own section
  // label, while </h4> (and </h5> for ingredients) names a group. Text right after
  // screen-reader-text or checkbox markup is left out of ingredient lines.
  return Join({
      {On(TagAttr("class", {"wprm-recipe-instructions-container"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"wprm-recipe-notes", "wprm-recipe-video", "wprm-nutrition", "wprm-recipe-equipment-container",
                   "wprm-call-to-action"}),
              {Go(51), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>"}), {Sub()}),
           On(Tag({"/li>"}), {Para()})}),
       On(TagAttr("class", {"wprm-recipe-ingredients-container"}), {Go(40), Clear()}),
       In(40, {AddUnless(Prev({"screen-reader-text", "wprm-checkbox"}))},
          {On(Tag({"wprm-recipe-instructions-container", "wprm-recipe-equipment-container", "wprm-nutrition"}),
              {Go(41), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>", "/h5>"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(C(Tag({R"(class="wprm-recipe-servings )"})), {"/span>"}),
      {OgPhoto()},
      PhotoInside({R"(class="wprm-recipe-image)"}),
      TitleFrom(C(Tag({R"(class="wprm-recipe-name)"})), {"/h1>", "/h2>", "/h3>", "/div>"}),
      H1Title(),
  });
}

// The recipe card of the Tasty Recipes plugin (both its older
// "tasty-recipe-" and newer "tasty-recipes-...-body" markup).
Member TastyCard() {
  // The two group-heading rules precede the generic one. <p><strong>For the crust</strong></p>
  // gives a heading, because the text between </strong> and </p> is empty. A paragraph whose
  // accumulated text ends in ":" gives one too. Any other paragraph or item becomes an ingredient
  // line. The yield marker includes the closing quote, so only that exact class attribute matches.
  return Join({
      {On(TagAttr("class", {"tasty-recipes-instructions-body", "tasty-recipe-instructions"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"tasty-recipes-notes", "tasty-recipe-nut", "tasty-recipes-nutrition", "tasty-recipes-equipment",
                   "tasty-recipes-entry-footer", "tasty-recipes-video"}),
              {Go(51), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>"}), {Sub()}),
           On(Tag({"/li>", "/p>"}), {Para()})}),
       On(TagAttr("class", {"tasty-recipes-ingredients-body", "tasty-recipe-ingredients"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"tasty-recipes-cook-mode", "tasty-recipes-instructions", "tasty-recipe-instructions"}),
              {Go(41), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>"}), {Head()}),
           // A paragraph that is only a bold phrase, or ends in ":", names a group.
           On(Tag({"/p>"}) && Prev({"/strong>", "/b>"}) && TextIs({""}), {Head()}),
           On(Tag({"/p>"}) && AccEnds({":"}), {Head()}),
           On(Tag({"/li>", "/p>"}), {Ing()})})},
      ServingsFrom(C(Tag({R"(class="tasty-recipes-yield")"})), {"/span>"}),
      {OgPhoto()},
      PhotoInside({R"(class="tasty-recipes-image)"}),
      TitleFrom(C(Tag({R"(class="tasty-recipes-title)"})), {"/h1>", "/h2>"}),
      H1Title(),
  });
}

// ---- Sites with markup of their own --------------------------------------

Member Cb101() {
  // Servings open at the tag right after a text that is exactly "serves". In "Serves
  // <span>4</span>", the text "4" is accumulated and taken at </span>. The text following a
  // group-name tag becomes an ingredient heading at the next tag.
  return Join({
      {On(Tag({R"(class="cb101-recipe-instructions")"}), {Go(50), Clear()}),
       In(50, {Add()}, {On(Tag({"/ol>"}), {Go(51), Clear()}), On(Tag({"/p>", "/li>"}), {Para()})}),
       On(Tag({R"(class="cb101-recipe-ingredients")"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"/ul>"}), {Go(41), Clear()}),
           On(Prev({"cb101-recipe-ingredient-group-name"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(TextIs({"serves"}), {"/span>", "/div>"}),
      {OgPhoto()},
      H1Title(),
  });
}

// Text closed by a </div> right after a stepindex tag is cleared from the step. Servings start
// only when the text "servings" is closed by a </span>. The number is then the text up to the next
// </span>.
Member RdpCard() {
  return Join({
      {On(Tag({R"(class="recipesteps")"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"/ul>"}), {Go(51), Clear()}),
           On(Tag({"/div>"}) && Prev({R"(class="stepindex)"}), {Clear()}),
           On(Tag({"/li>"}), {Para()})}),
       On(Tag({R"(class="rdpingredients)"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"recipebadge", "rdpbuynow", R"(class="recipesteps)"}), {Go(41), Clear()}),
           On(Tag({"/h3>"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(TextIs({"servings"}) && Tag({"/span>"}), {"/span>"}),
      {OgPhoto()},
      PhotoInside({R"(class="rdpimage)"}),
      H1Title(),
  });
}

Member PreparationSteps() {
  // Both itemprop="ingredients" and itemprop="recipeingredient" open the ingredient list. The
  // directions marker enters state 50 directly, since its rule stands first. The itemprop image
  // rule and OgPhoto each need no photo yet and move to state 21, so whichever tag comes first in
  // the page gives the photo. The itemprop rule tries content= before src=.
  return Join({
      {On(Tag({R"(itemprop="recipeinstructions)"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"chef-notes", "recipe-notes", "additional-info"}), {Go(51), Clear()}),
           On(Tag({"/h2>", "/h3>", "/h4>"}), {Sub()}),
           On(Tag({"/li>"}), {Para()})}),
       On(Tag({R"(itemprop="ingredients)", R"(itemprop="recipeingredient)"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"/ol>", R"(itemprop="recipeinstructions)"}), {Go(41), Clear()}),
           On(Tag({"/strong>"}) && Prev({"ingredient-group"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(C(Tag({R"(itemprop="recipeyield)"})), {"/dd>", "/span>", "/div>"}),
      {On(NoPhoto() && Tag({R"(itemprop="image)"}), {PhotoFrom({"content=", "src="}), Go(21)}), OgPhoto()},
      H1Title(),
  });
}

Member ChefCard() {
  // Both markers include the closing quote, so only a class attribute exactly "instructions" or
  // "ingredients" opens a block. The directions also end at </ol>, so a later list in the same
  // container is not read.
  return Join({
      {On(Tag({R"(class="instructions")"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"nutritionwrap", "/ol>"}), {Go(51), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>"}), {Sub()}),
           On(Tag({"/li>"}), {Para()})}),
       On(Tag({R"(class="ingredients")"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"nutritionwrap"}), {Go(41), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Tag({"/h4>"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(C(Tag({R"(class="yield")"})), {"/span>"}),
      {OgPhoto()},
      H1Title(),
  });
}

// Accented markers are Windows-1252 bytes. A literal is split where the next letter is a hex
// digit, since a \x escape takes every hex digit that follows. Each </h3> whose text begins with
// either step word re-enters state 50 and clears. For servings, "4" and "personnes" in separate
// elements accumulate until a text holds one of the three words, giving 4. The ingredient grid
// opens only in state 31, after servings. Each muigrid-item ends a line, and the collapse
// container or ad title ends the last one.
Member StepCards() {
  return Join({
      {On(TextStarts({"\xc9tape", "\xe9tape"}) && Tag({"/h3>"}), {Go(50), Clear()}),
       In(50, {Add()}, {On(Tag({"/ul>"}), {Go(51), Clear()}), On(Tag({"/p>"}), {Para()})})},
      // "4 personnes": the number and the word in elements of their own.
      {On(TextIs({"ingr\xe9" "dients"}), {Go(30), Clear()}),
       In(30, {Add()}, {On(TextHas({"personne", "portion", "pi\xe8" "ce"}), {ServAcc(), Go(31), Clear()})})},
      {On(InState(31) && Tag({"muigrid-item"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"muicollapse-container", "ad-title"}), {Ing(), Go(41)}), On(Tag({"muigrid-item"}), {Ing()})})},
      {OgPhoto()},
      H1Title(),
  });
}

// Group names are the text after a groupname tag: a sub-heading in the directions, an ingredient
// heading in the ingredients. </h3> clears the section's own title. Both blocks end at </section>.
// Servings start after a "serves" or "makes" text closed by </span> and run to </p>.
Member SectionCard() {
  return Join({
      {On(Tag({"recipe__instructionssection"}), {Go(50), Clear()}),
       In(50, {Add()},
          {On(Tag({"recipe__notes", "recipe__nutrition", "/section>"}), {Go(51), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Prev({"recipe__instructionsgroupname"}), {Sub()}),
           On(Tag({"/li>"}), {Para()})}),
       On(Tag({"recipe__ingredientssection"}), {Go(40), Clear()}),
       In(40, {Add()},
          {On(Tag({"recipe__instructionssection", "recipe__supplies", "/section>"}), {Go(41), Clear()}),
           On(Tag({"/h3>"}), {Clear()}),
           On(Prev({"recipe__ingredientsgroupname"}), {Head()}),
           On(Tag({"/li>"}), {Ing()})})},
      ServingsFrom(TextIs({"serves", "makes"}) && Tag({"/span>"}), {"/p>"}),
      {OgPhoto()},
      H1Title(),
  });
}

// ---- The table -----------------------------------------------------------

// A key that is part of another key stands after it ("food.com" after
// "bbcgoodfood.com", "cooks.com" after "jocooks.com"), so the longer host
// is found first.
constexpr std::array<Site, 85> kSites{{
    {"allrecipes.com", TopCollection},
    {"bbcgoodfood.com", FormYield},
    {"giallozafferano.it", StepClasses},
    {"101cookbooks.com", Cb101},
    {"bettycrocker.com", RdpCard},
    {"cookieandkate.com", TastyCard},
    {"epicurious.com", PreparationSteps},
    {"gimmesomeoven.com", TastyCard},
    {"justonecookbook.com", RecipeMakerCard},
    {"marmiton.org", StepCards},
    {"onceuponachef.com", ChefCard},
    {"sallysbakingaddiction.com", TastyCard},
    {"spendwithpennies.com", RecipeMakerCard},
    {"thekitchn.com", SectionCard},
    {"budgetbytes.com", RecipeMakerCard},
    {"natashaskitchen.com", RecipeMakerCard},
    {"skinnytaste.com", RecipeMakerCard},
    {"jocooks.com", RecipeMakerCard},
    {"cafedelites.com", RecipeMakerCard},
    {"twopeasandtheirpod.com", RecipeMakerCard},
    {"preppykitchen.com", RecipeMakerCard},
    {"bakingmischief.com", RecipeMakerCard},
    {"sweetpeasandsaffron.com", RecipeMakerCard},
    {"joyfoodsunshine.com", RecipeMakerCard},
    {"iowagirleats.com", RecipeMakerCard},
    {"abeautifulmess.com", RecipeMakerCard},
    {"amazingribs.com", RecipeMakerCard},
    {"nutritionfacts.org", RecipeMakerCard},
    {"whatsgabycooking.com", RecipeMakerCard},
    {"savorynothings.com", RecipeMakerCard},
    {"vanillaandbean.com", RecipeMakerCard},
    {"notenoughcinnamon.com", RecipeMakerCard},
    {"foodfidelity.com", RecipeMakerCard},
    {"tastesoflizzyt.com", RecipeMakerCard},
    {"thinlicious.com", RecipeMakerCard},
    {"momontimeout.com", RecipeMakerCard},
    {"miljuschka.nl", RecipeMakerCard},
    {"40aprons.com", RecipeMakerCard},
    {"kitchendreaming.com", RecipeMakerCard},
    {"tastefullygrace.com", RecipeMakerCard},
    {"adozensundays.com", RecipeMakerCard},
    {"simplyscratch.com", RecipeMakerCard},
    {"saltpepperskillet.com", RecipeMakerCard},
    {"goodstuff.recipes", RecipeMakerCard},
    {"paintthekitchenred.com", RecipeMakerCard},
    {"pinkowlkitchen.com", RecipeMakerCard},
    {"grandbaby-cakes.com", RecipeMakerCard},
    {"bluejeanchef.com", RecipeMakerCard},
    {"plowingthroughlife.com", RecipeMakerCard},
    {"themagicalslowcooker.com", RecipeMakerCard},
    {"sudachirecipes.com", RecipeMakerCard},
    {"kalejunkie.com", RecipeMakerCard},
    {"naturallyella.com", RecipeMakerCard},
    {"elavegan.com", RecipeMakerCard},
    {"sizzlingeats.com", RecipeMakerCard},
    {"kennymcgovern.com", RecipeMakerCard},
    {"empirecipes.com", RecipeMakerCard},
    {"spicecravings.com", RecipeMakerCard},
    {"cambreabakes.com", RecipeMakerCard},
    {"foragerchef.com", RecipeMakerCard},
    {"glutenfreeonashoestring.com", RecipeMakerCard},
    {"joyfullymad.com", RecipeMakerCard},
    {"deliciouslysprinkled.com", RecipeMakerCard},
    {"ministryofcurry.com", RecipeMakerCard},
    {"emmikochteinfach.de", RecipeMakerCard},
    {"allsavoryrecipes.com", RecipeMakerCard},
    {"krollskorner.com", RecipeMakerCard},
    {"asweetpeachef.com", RecipeMakerCard},
    {"mykidslickthebowl.com", RecipeMakerCard},
    {"theclevercarrot.com", TastyCard},
    {"alexandracooks.com", TastyCard},
    {"acouplecooks.com", TastyCard},
    {"feastingathome.com", TastyCard},
    {"beyondfrosting.com", TastyCard},
    {"hilahcooking.com", TastyCard},
    {"fitslowcookerqueen.com", TastyCard},
    {"theoldwomanandthesea.com", TastyCard},
    {"food.com", SchemaMarkup},
    {"cooks.com", HeadingWords},
    {"pinterest.com", nullptr},
    {"facebook.com", nullptr},
    {"instagram.com", nullptr},
    {"youtube.com", nullptr},
    {"tiktok.com", nullptr},
    {"yummly.com", nullptr},
}};

// Run at compile time by the static_assert below, so a row with a null or empty key stops the
// build.
constexpr bool EveryRowHasAKey() {
  for (const Site& s : kSites) {
    if (s.key == nullptr || s.key[0] == '\0') return false;
  }
  return true;
}
static_assert(EveryRowHasAKey(), "a row of the site table has no key");

}  // namespace

// Returns a view of the static table in its own order, each longer host before a key contained in
// it. The view stays valid for the whole run, and rows with a nullptr member are included.
std::span<const Site> Sites() { return kSites; }

}  // namespace pantrela::sites
