// The schema.org recipe data of pages: JSON-LD in its usual shapes,
// microdata, broken and hostile JSON, and the text conversion.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "web/page_recipe.h"

namespace pantrela {
namespace {

std::string Page(const std::string& json) {
  return "<html><head><script type=\"application/ld+json\">" + json + "</script></head><body></body></html>";
}

TEST(PageRecipe, JsonLdShapes) {
  struct Case {
    const char* name;
    std::string json;
    const char* title;
    size_t ingredients;
    size_t steps;
    const char* image;
    const char* yield;
  };
  const Case cases[] = {
      {"plain object",
       R"({"@context":"https://schema.org","@type":"Recipe","name":"Pie","recipeYield":"8",
           "recipeIngredient":["1 cup flour","2 eggs"],"recipeInstructions":"Mix.\nBake.","image":"/p.jpg"})",
       "Pie", 2, 2, "/p.jpg", "8"},
      {"@graph with other nodes",
       R"({"@context":"https://schema.org","@graph":[{"@type":"WebPage","name":"Page"},
           {"@type":["Recipe","NewsArticle"],"name":"Stew","recipeIngredient":["1 onion"],
            "recipeInstructions":[{"@type":"HowToStep","text":"Cook."}],
            "image":[{"@type":"ImageObject","url":"https://x.test/a.jpg"}],"recipeYield":["28","28-32 cookies"]}]})",
       "Stew", 1, 1, "https://x.test/a.jpg", "28"},
      {"top-level array, schema: prefix",
       R"([{"@type":"Person","name":"Ann"},{"@type":"schema:Recipe","name":"Soup","ingredients":"1 leek\n2 cups stock",
           "recipeInstructions":["Chop.","Simmer."],"image":{"url":"//x.test/s.jpg"},"recipeYield":4}])",
       "Soup", 2, 2, "//x.test/s.jpg", "4"},
      {"ingredients in a list for each group",
       R"({"@type":"Recipe","name":"Kek","recipeIngredient":[["2 eggs","1 cup sugar"],["1 cup milk"],"1 lemon"],
           "recipeInstructions":"Bake."})",
       "Kek", 4, 1, "", ""},
      {"yield as a quantity with its unit",
       R"({"@type":"Recipe","name":"Omlett","recipeYield":{"@type":"QuantitativeValue","value":"6",
           "unitText":"szem\u00e9lyre"},"recipeIngredient":["6 darab toj\u00e1s"],"recipeInstructions":"S\u00fcsd."})",
       "Omlett", 1, 1, "", "6"},
      {"steps as one text of paragraphs, each after its number",
       R"({"@type":"Recipe","name":"Noky","recipeIngredient":["1 vajce"],
           "recipeInstructions":" 1: <p>Spracujeme cesto.</p> 2: <p>Varíme.</p>"})",
       "Noky", 1, 2, "", ""},
      {"sections and HTML in steps",
       R"({"@type":"Recipe","name":"Cake","recipeIngredient":["1 egg"],"recipeInstructions":[
           {"@type":"HowToSection","name":"Batter","itemListElement":[{"@type":"HowToStep","text":"<p>Beat.</p><p>Fold.</p>"}]},
           {"@type":"HowToSection","name":"Icing","itemListElement":[{"@type":"HowToStep","name":"Spread it."}]}]})",
       "Cake", 1, 5, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecipe r;
    ASSERT_TRUE(ReadPageRecipe(Page(c.json), r));
    EXPECT_EQ(r.from, "JSON-LD");
    EXPECT_EQ(r.name, c.title);
    EXPECT_EQ(r.ingredients.size(), c.ingredients);
    EXPECT_EQ(r.steps.size(), c.steps);
    EXPECT_EQ(r.image, c.image);
    EXPECT_EQ(r.yield, c.yield);
  }
}

TEST(PageRecipe, SectionNamesBecomeSubHeadings) {
  PageRecipe r;
  ASSERT_TRUE(ReadJsonLdRecipe(
      R"({"@type":"Recipe","recipeInstructions":[{"@type":"HowToSection","name":"Batter",
          "itemListElement":[{"@type":"HowToStep","text":"Beat."}]}]})",
      r));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_TRUE(r.steps[0].heading);
  EXPECT_EQ(r.steps[0].text, "Batter");
  EXPECT_FALSE(r.steps[1].heading);
  EXPECT_EQ(r.steps[1].text, "Beat.");
  // A step's own name is its sub-heading; names that repeat the text or
  // only number the step are not.
  ASSERT_TRUE(ReadJsonLdRecipe(
      R"({"@type":"Recipe","recipeInstructions":[
          {"@type":"HowToStep","name":"Build your roux","text":"Melt the butter."},
          {"@type":"HowToStep","name":"Whisk in the milk.","text":"Whisk in the milk."},
          {"@type":"HowToStep","name":"Schritt 3","text":"Simmer."},
          {"@type":"HowToStep","name":"Add the cheese and...","text":"Add the cheese and stir."}]})",
      r));
  ASSERT_EQ(r.steps.size(), 5u);
  EXPECT_TRUE(r.steps[0].heading);
  EXPECT_EQ(r.steps[0].text, "Build your roux");
  EXPECT_EQ(r.steps[1].text, "Melt the butter.");
  EXPECT_EQ(r.steps[2].text, "Whisk in the milk.");
  EXPECT_EQ(r.steps[3].text, "Simmer.");
  EXPECT_EQ(r.steps[4].text, "Add the cheese and stir.");
  for (size_t i = 1; i < r.steps.size(); ++i) EXPECT_FALSE(r.steps[i].heading);
}

TEST(PageRecipe, BadJsonIsRefusedWithAReason) {
  struct Case {
    std::string json;
    const char* why;
  };
  const Case cases[] = {
      {R"({"@type":"Recipe","name":"x",)", "JSON-LD is not valid JSON"},
      {std::string(10000, '[') + std::string(10000, ']'), "JSON-LD nested too deep"},
      {std::string(10000, '{'), "JSON-LD nested too deep"},
      {R"({"@type":"WebSite","name":"x"})", "JSON-LD holds no Recipe"},
      {std::string(kMaxJsonBytes + 1, ' '), "JSON-LD block too long"},
  };
  for (const Case& c : cases) {
    PageRecipe r;
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadJsonLdRecipe(c.json, r, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  // Raw line breaks and tabs inside strings (common in hand-made blocks)
  // still read; the line breaks part the lines of an ingredients text and
  // the steps of a directions text, a lone "Ingredients" line left out.
  PageRecipe r;
  EXPECT_TRUE(ReadJsonLdRecipe("{\"@type\":\"Recipe\",\"recipeInstructions\":\"Mix\tit.\n\nBake.\","
                               "\"recipeIngredient\":\"Suroviny\n\n\t1 kg flour\n\t<br>\n\tsalt\n\"}",
                               r));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Mix it.");
  EXPECT_EQ(r.steps[1].text, "Bake.");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 kg flour", "salt"}));
  // So do a comma after the last member of an object or a list; a comma
  // inside a string stays.
  EXPECT_TRUE(ReadJsonLdRecipe("{\"@type\":\"Recipe\",\"recipeIngredient\":[\"salt,\",\"1 egg\" ,\n],"
                               "\"recipeInstructions\":[{\"@type\":\"HowToStep\",\"text\":\"Stir, ]\",}],\n}",
                               r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"salt,", "1 egg"}));
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].text, "Stir, ]");
  // And a quote escaped as "\'", which JSON does not know; "\\" before a
  // quote stays a backslash.
  EXPECT_TRUE(ReadJsonLdRecipe(R"({"@type":"Recipe","description":"For those who don\'t have time.",)"
                               R"("recipeIngredient":["1 can beans","C:\\'s rice"],"recipeInstructions":"Heat."})",
                               r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 can beans", "C:\\'s rice"}));
}

TEST(PageRecipe, BrokenBlockDoesNotHideALaterOne) {
  std::vector<std::string> notes;
  PageRecipe r;
  const std::string page = "<html><script type='application/ld+json'>{broken</script>"
                           "<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Ok\","
                           "\"recipeIngredient\":[\"salt\"],\"recipeInstructions\":\"Stir.\"}</script></html>";
  ASSERT_TRUE(ReadPageRecipe(page, r, &notes));
  EXPECT_EQ(r.name, "Ok");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "JSON-LD is not valid JSON");
}

TEST(PageRecipe, Microdata) {
  const std::string page = R"(<html><body>
    <div itemscope itemtype="http://schema.org/Recipe">
      <h1 itemprop="name">Apple Crumble</h1>
      <div itemprop="author" itemscope itemtype="http://schema.org/Person"><span itemprop="name">Ann</span></div>
      <meta itemprop="recipeYield" content="6 servings">
      <img itemprop="image" src="img/crumble.jpg">
      <ul><li itemprop="ingredients">4 apples</li><li itemprop="recipeIngredient">1 cup <a href="#">oats</a></li>
          <li itemprop="ingredients">2 tbsp butter</ul>
      <div itemprop="recipeInstructions"><ol><li>Slice the apples.</li><li>Top and bake.</li></ol></div>
    </div><p itemprop="name">Outside</p></body></html>)";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page, r));
  EXPECT_EQ(r.from, "microdata");
  EXPECT_EQ(r.name, "Apple Crumble");
  EXPECT_EQ(r.yield, "6 servings");
  EXPECT_EQ(r.image, "img/crumble.jpg");
  ASSERT_EQ(r.ingredients.size(), 3u);
  EXPECT_EQ(r.ingredients[1], "1 cup oats");
  EXPECT_EQ(r.ingredients[2], "2 tbsp butter");
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Top and bake.");
  // Recipe properties without a Recipe item around them: the page is their
  // item, its h1 the title (not a breadcrumb's name).
  const std::string orphans = R"(<html><head><title>Carbonara - Blog</title></head><body>
    <ul itemscope itemtype="http://schema.org/BreadcrumbList"><li itemprop="itemListElement" itemscope
      itemtype="http://schema.org/ListItem"><span itemprop="name">Home</span></li></ul>
    <article><h1><span itemprop="headline">Carbonara</span></h1><h3 itemprop="recipeYield">Pour 2 personnes :</h3>
    <ul><li itemprop="ingredients">250 g de tagliatelles</li><li itemprop="ingredients">1 oeuf</li></ul>
    <div itemprop="recipeInstructions"><p><img src="a.jpg"></p><p>1- Battez.</p><p>2- Servez.</p></div></article>
    </body></html>)";
  ASSERT_TRUE(ReadPageRecipe(orphans, r));
  EXPECT_EQ(r.from, "microdata");
  EXPECT_EQ(r.name, "Carbonara");
  EXPECT_EQ(r.yield, "Pour 2 personnes :");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"250 g de tagliatelles", "1 oeuf"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "1- Battez.");
  // One ingredients property around a whole list gives a line per item.
  ASSERT_TRUE(ReadMicrodataRecipe(R"(<div itemscope itemtype="https://schema.org/Recipe"><h2>Ingredientes</h2>
    <div itemprop="recipeIngredient"><ul><li>3 colheres de margarina</li><li>1 fil&eacute; de frango</li></ul></div>
    <div itemprop="recipeInstructions"><p>Misture.</p></div></div>)",
                                  r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"3 colheres de margarina", "1 fil&eacute; de frango"}));
  // ... and one around lines parted by <br> a line each.
  ASSERT_TRUE(ReadMicrodataRecipe(R"(<div itemscope itemtype="https://schema.org/Recipe">
    <div itemprop="ingredients"><p>- 300 g d'emmental<br />- &frac12; L de bouillon<br/>
    - 1 kg d'<b>oignons</b></p></div><div itemprop="recipeInstructions"><p>Coupez.</p></div></div>)",
                                  r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"- 300 g d'emmental", "- &frac12; L de bouillon", "- 1 kg d'oignons"}));
  // ... and one around a block for each line (an amount box and a text
  // box inside), a line each, its group headings kept.
  ASSERT_TRUE(ReadMicrodataRecipe(R"(<div itemscope itemtype="http://schema.org/Recipe">
    <div itemprop="ingredients recipeIngredient">
      <div class="ingredient"><div><span></span></div><div><p><strong><em>Onions:</em></strong></p></div></div>
      <div class="ingredient"><div><span></span></div><div><p>2 Large Sweet Onions, thinly sliced</p></div></div>
      <div class="ingredient"><div><span>4</span></div><div><p>Tablespoons Butter</p></div></div>
      <div class="ingredient"><div><span></span></div><div></div></div>
    </div><div itemprop="recipeInstructions"><p>Caramelize.</p></div></div>)",
                                  r));
  EXPECT_EQ(r.ingredients,
            (std::vector<std::string>{"Onions:", "2 Large Sweet Onions, thinly sliced", "4 Tablespoons Butter"}));
  // A property per line around an amount cell and a food cell: one line.
  ASSERT_TRUE(ReadMicrodataRecipe(R"(<div itemscope itemtype="http://schema.org/Recipe"><dl>
    <div itemprop="recipeIngredient"><dt>40 gr </dt><dd>ontbijtspek</dd></div>
    <div itemprop="recipeIngredient"><dt>1</dt><dd>ui</dd></div>
    <div itemprop="recipeIngredient"><dt>Saus</dt><dd>2 el olie</dd></div></dl>
    <div itemprop="recipeInstructions"><p>Bak.</p></div></div>)",
                                  r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"40 gr ontbijtspek", "1 ui", "Saus", "2 el olie"}));
  // ... and a table row of such cells written without a blank between them.
  ASSERT_TRUE(ReadMicrodataRecipe(R"(<div itemscope itemtype="http://schema.org/Recipe"><table>
    <tr itemprop="recipeIngredient"><td><span>3</span><span> EL</span></td><th scope="row">Tomatenpüree</th></tr><tr
      itemprop="recipeIngredient"><td><span></span></td><th>Butter</th></tr></table>
    <div itemprop="recipeInstructions"><p>Dünsten.</p></div></div>)",
                                  r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"3 EL Tomatenpüree", "Butter"}));
  // Such properties without any steps are no recipe.
  EXPECT_FALSE(ReadMicrodataRecipe(R"(<ul><li itemprop="ingredients">1 oeuf</li></ul>)", r));
  // An older page's names for the properties: "ingredient" (an item of its
  // own with amount and name), "instructions", "yield" and "photo".
  ASSERT_TRUE(ReadPageRecipe(R"(<nav><h1><a href="/x">Hummus</a></h1></nav>
    <div itemscope itemtype="https://schema.org/Recipe"><h1 itemprop="name">Salsa</h1>
    <img src="s.jpg" itemprop="photo"/><span itemprop="yield" style="display:none;">12</span>
    <ul><li><span itemprop='ingredient' itemscope itemtype='https://schema.org/RecipeIngredient'><span
      itemprop="amount">1 can</span>&nbsp;<span itemprop="name">Tomatoes</span></span></li><li><span
      itemprop='ingredient' itemscope><span itemprop="amount">&frac14; cups</span> <span itemprop="name">Onion</span></span></li></ul>
    <h3>Preparation</h3><span itemprop="instructions"><p>Blend.</p><p>Chill.</p></span></div>)",
                             r));
  EXPECT_EQ(r.from, "microdata");
  EXPECT_EQ(r.name, "Salsa");
  EXPECT_EQ(r.yield, "12");
  EXPECT_EQ(r.image, "s.jpg");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 can&nbsp;Tomatoes", "&frac14; cups Onion"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Chill.");
}

TEST(PageRecipe, RecipeItemWithPlainListsUnderItsHeadings) {
  // A Recipe item naming only its name: the lists under two headings of one
  // rank, short lines then sentences, are its ingredients and method,
  // whatever the headings say. The list before them (no heading of that
  // rank) and the one after are not.
  const std::string lists = R"(<h3>Zzz</h3><p>2 - 4 porcje</p><ul><li>1 kalafior</li><li>4 spoons oil</li></ul>
    <div>do podania</div><ul><li>feta</li></ul>
    <h3>Qqq</h3><ul><li>Cut the cauliflower into florets.</li><li>Roast for <b>30 minutes.</b> Season.</li></ul>
    <h3>Www</h3><ul><li>garlic sauce</li><li>parsley</li></ul>)";
  auto page = [](const std::string& body) {
    return R"(<html><body><div itemscope itemtype="https://schema.org/Recipe"><div itemprop=name><h1>Kalafior</h1>
      </div><h2>Subtitle</h2><p>Other spices:</p><ul><li>cumin</li><li>oregano</li></ul>)" +
           body + "</div><h3>Comments</h3><ul><li>Tasty, I made it twice this week already.</li></ul></body></html>";
  };
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page(lists), r));
  EXPECT_EQ(r.name, "Kalafior");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 kalafior", "4 spoons oil", "do podania:", "feta"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Roast for 30 minutes. Season.");
  // Steps that are no sentences, or headings of different ranks: nothing.
  std::string shortSteps = lists;
  shortSteps.replace(shortSteps.find("Cut the cauliflower into florets."), 33, "Cauliflower");
  shortSteps.replace(shortSteps.find("Roast for <b>30 minutes.</b> Season."), 36, "Oil");
  for (const std::string& body : {shortSteps, std::string(lists).replace(lists.find("<h3>Qqq</h3>"), 12, "<h4>Qqq</h4>")})
    EXPECT_FALSE(ReadPageRecipe(page(body), r)) << body;
}

TEST(PageRecipe, HeadingsWhenThereIsNoRecipeData) {
  const std::string page = R"(<html><head><title>Creamed Chicken | Food</title></head><body>
    <h1 class="t">Creamed Chicken
      <small>by Ann</small></h1><ul class="menu"><li>Home</li></ul>
    <p><strong>Ingredients</strong></p><ul><li>1 pound chicken</li><li>1/4 cup&nbsp;<a href="#">flour</a></li></ul>
    <p><strong>Here&rsquo;s how to make it:</strong></p><ol><li>Dredge.</li><li>Fry.</li></ol>
    <h3>Tags</h3><ul><li>chicken</li></ul></body></html>)";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page, r));
  EXPECT_EQ(r.from, "headings");
  EXPECT_EQ(r.name, "Creamed Chicken");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 pound chicken", "1/4 cup&nbsp;flour"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Fry.");
  // Groups of ingredients, and steps written as paragraphs under labels.
  const std::string groups = R"(<html><body><h2 itemprop="name">Mantu</h2><p>The story of the dish.
    <h3>Ingredients for Filling</h3><ul><li>2 cups onions</li><li>1 pound beef</li></ul>
    <h3>Ingredients for Topping</h3><ul><li>1 cup lentils</li></ul>
    <h3>Method for Filling</h3><h4>Step 1</h4><p class="instructions">Fry the beef.</p>
    <h4>Step 2</h4><p>Add the onions.</p><h3>Method for Topping</h3><p>Boil the lentils.</p>
    <h3>Comments</h3><p>Lovely!</p></body></html>)";
  ASSERT_TRUE(ReadPageRecipe(groups, r));
  EXPECT_EQ(r.ingredients,
            (std::vector<std::string>{"Filling:", "2 cups onions", "1 pound beef", "Topping:", "1 cup lentils"}));
  ASSERT_EQ(r.steps.size(), 5u);
  EXPECT_TRUE(r.steps[0].heading);
  EXPECT_EQ(r.steps[0].text, "Method for Filling");
  EXPECT_EQ(r.steps[2].text, "Add the onions.");
  EXPECT_TRUE(r.steps[3].heading);
  EXPECT_EQ(r.steps[4].text, "Boil the lentils.");
  // Groups under headings of the ingredients heading's own rank count when
  // the directions heading follows their lists; text between them, or a
  // list that reads as no ingredients, leaves only the first list.
  struct SameRank {
    const char* glaze;  // what stands between the first lists and the method
    std::vector<std::string> ingredients;
  };
  const SameRank sameRank[] = {
      {"<h2>Glaze</h2><ul><ul><li>1/3 cup sugar</li></ul></ul>",
       {"4 cups flour", "2 x 7g sachets yeast", "Crosses:", "4 Tbs flour", "Glaze:", "1/3 cup sugar"}},
      {"<h2>Glaze</h2><p>Sweet.</p><ul><li>1/3 cup sugar</li></ul>", {"4 cups flour", "2 x 7g sachets yeast"}},
      {"<h2>Reviews</h2><ul><li>Lovely buns, I made them for Easter and everyone asked for the recipe, thank you so "
       "much for sharing it with us!</li></ul>",
       {"4 cups flour", "2 x 7g sachets yeast"}},
  };
  for (const SameRank& c : sameRank) {
    const std::string page = std::string("<html><body><h1>Buns</h1><h2>Ingredients</h2><ul><li>4 cups flour</li>"
                                         "<li>2 x 7g sachets yeast</li></ul><p> </p><h2>Crosses</h2><ul><li>4 Tbs "
                                         "flour</li></ul>") +
                             c.glaze + "<h2>Method</h2><ol><li>Mix.</li></ol></body></html>";
    ASSERT_TRUE(ReadPageRecipe(page, r)) << c.glaze;
    EXPECT_EQ(r.ingredients, c.ingredients) << c.glaze;
  }
  // A menu's headings (other recipes shown in a <nav>) are not the title.
  ASSERT_TRUE(ReadPageRecipe(R"(<html><body><nav><div><h1><a href="/h">Hummus</a></h1></div><nav class="c"><h1>Dips</h1>
    </nav></nav><h1>Salsa</h1><h3>Ingredients</h3><ul><li>1 can tomatoes</li><li>1 onion</li></ul>
    <h3>Directions</h3><ol><li>Blend.</li></ol></body></html>)",
                             r));
  EXPECT_EQ(r.name, "Salsa");
  // A post whose h1 is a headline around the recipe: the recipe's own
  // heading right before its ingredients names it, when it shares most of
  // its words with the page's h1 or title. A heading further up, a
  // sentence or an unrelated heading leaves the h1.
  struct Named {
    const char* beforeIngredients;
    const char* name;
  };
  const Named named[] = {
      {"<h2>Chicken Pesto Meatballs in Marinara Sauce</h2><p><em>Serves 2-4</em></p>",
       "Chicken Pesto Meatballs in Marinara Sauce"},
      {"<h2>Chicken Pesto Meatballs in Marinara Sauce</h2><h3>You will love these</h3>",
       "MMM: Chicken Pesto Meatballs In Marinara"},
      {"<h3>Spinning today: tender chicken meatballs, fragrant with pesto.</h3>",
       "MMM: Chicken Pesto Meatballs In Marinara"},
      {"<h2>Our Favourite Kitchen Tools</h2>", "MMM: Chicken Pesto Meatballs In Marinara"},
  };
  for (const Named& c : named) {
    ASSERT_TRUE(ReadPageRecipe(std::string("<html><head><title>Pesto Chicken Meatballs</title></head><body><h1>MMM: "
                                           "Chicken Pesto Meatballs In Marinara</h1><p>Our story.</p>") +
                                   c.beforeIngredients +
                                   "<h5>Ingredients:</h5><ul><li>1 pound ground chicken</li><li>1 jar marinara"
                                   "</li></ul><h5>Directions:</h5><ol><li>Roll and simmer.</li></ol></body></html>",
                               r))
        << c.beforeIngredients;
    EXPECT_EQ(r.name, c.name) << c.beforeIngredients;
  }
  // A wiki's namespace before the page's name goes; a colon with a blank
  // after it, after more than one word or between digits keeps the heading.
  const std::pair<const char*, const char*> wiki[] = {
      {"Cookbook:Pumpkin Pie I", "Pumpkin Pie I"},
      {"Soup: Leek and Potato", "Soup: Leek and Potato"},
      {"Easy Soup:Leek", "Easy Soup:Leek"},
      {"Bread 10:30", "Bread 10:30"},
  };
  for (const auto& [h1, name] : wiki) {
    ASSERT_TRUE(ReadPageRecipe(std::string("<html><body><h1>") + h1 +
                                   "</h1><h2>Ingredients</h2><ul><li>2 cups pumpkin</li></ul><h2>Directions</h2>"
                                   "<ol><li>Bake.</li></ol></body></html>",
                               r))
        << h1;
    EXPECT_EQ(r.name, name) << h1;
  }
  // A heading without its list is no recipe.
  EXPECT_FALSE(ReadPageRecipe("<html><body><h2>Ingredients</h2><p>Flour, eggs.</p><h2>Method</h2><ol><li>Mix.</li>"
                              "</ol></body></html>",
                              r));
}

TEST(PageRecipe, HeadingsInOtherLanguagesAndLinesWithoutAList) {
  struct Case {
    const char* name;
    const char* page;
    const char* title;
    std::vector<std::string> ingredients;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"accented headings, ingredients in boxes",
       "<html><body><h1>Cake marbr&eacute;</h1><span>Pr\xC3\xA9paration</span><span>20 min</span>"
       "<h2>Ingr\xC3\xA9" "dients </h2><div class=\"ingredients\"><div><p><input type=\"checkbox\" />3 \xC5\x93ufs </p>"
       "</div><div><p><input type=\"checkbox\" />70 g de sucre</p></div></div>"
       "<h2>Pr&eacute;paration</h2><ul><li>Fouette.</li><li>Enfourne.</li></ul><h2>Conservation</h2><p>7 jours.</p>"
       "</body></html>",
       "Cake marbr&eacute;", {"3 \xC5\x93ufs", "70 g de sucre"}, {"Fouette.", "Enfourne."}},
      {"a heading naming the servings, lines split by <br>, paragraphs as steps",
       "<html><body><h1>Apfelkuchen</h1><h3>Zutaten f\xC3\xBCr 4 Personen:</h3><p>200 g Mehl<br>3 \xC3\x84pfel<br/>"
       "1 Ei</p><h3>Zubereitung</h3><p>Teig kneten.</p><p>Backen.</p><h3>Kommentare</h3><p>Gut!</p></body></html>",
       "Apfelkuchen", {"200 g Mehl", "3 \xC3\x84pfel", "1 Ei"}, {"Teig kneten.", "Backen."}},
      {"table rows with a group heading, steps holding tables of their own",
       "<html><body><table><tr><td><h1>\n   Fruit Skewers\n</h1></td></tr></table><h3>\n Ingredients</h3>"
       "<table><tr><td><p>1 C strawberries</p></td></tr><tr><td><p>8 skewers</p></td></tr><tr><td><h4>For dip:</h4>"
       "<p>1/4 C yogurt<br />1 Tbsp honey</p></td></tr></table><h3>Directions</h3><ul><li><p><table><tr><td>"
       "<div class=\"n\"><span>1</span></div></td><td><div>Thread the fruit.</div></td></tr></table></p></li>"
       "<li><p><table><tr><td><div><span>2</span></div></td><td><div>Serve.</div></td></tr></table></p></li></ul>"
       "</body></html>",
       "Fruit Skewers", {"1 C strawberries", "8 skewers", "For dip:", "1/4 C yogurt", "1 Tbsp honey"},
       {"1 Thread the fruit.", "2 Serve."}},
      {"a heading with its article, a method heading of another name",
       "<html><body><h1>Cr&ecirc;pe savoyarde</h1><h2>Les ingr&eacute;dients</h2><select><option>6</option></select>"
       "<ul><li><span>Lait : </span><span>25 cl</span></li><li><span>Gros sel : </span><span>5 g</span></li></ul>"
       "<h2>Descriptif de la recette</h2><ul><li><span>1. LA P&Acirc;TE</span><p>Fouetter.</p></li>"
       "<li><span>2. LA GARNITURE</span><p>Garnir.</p></li></ul></body></html>",
       "Cr&ecirc;pe savoyarde", {"Lait : 25 cl", "Gros sel : 5 g"},
       {"1. LA P&Acirc;TE Fouetter.", "2. LA GARNITURE Garnir."}},
      {"a method under a heading of a name of its own",
       "<html><body><h1>Banh Mi</h1><h2><span>Ingredients</span></h2><ol><li>100g tofu</li><li>1 baguette</li></ol>"
       "</div><div><h2><span>Get started</span></h2><div><ol><li>Slice the baguette in half.</li>"
       "<li>Fry the tofu until golden. Allow to cool.</li></ol></div><h3>Share</h3><ul><li>Facebook</li></ul>"
       "</body></html>",
       "Banh Mi", {"100g tofu", "1 baguette"}, {"Slice the baguette in half.", "Fry the tofu until golden. Allow to cool."}},
      {"a meal kit's headings: what is sent and what you need, its tools left out, a method heading counting "
       "its steps, no h1 and a <title> longer than the dish's heading",
       "<html><head><title>Spaetzle mit Zucchini, dazu Salat | Kochbox</title></head><body><h3>Spaetzle mit "
       "Zucchini</h3><h5>Das Gericht</h5><p>Ein Klassiker.</p><h5>Was wir liefern</h5><div><img><p>1 Zucchini</p>"
       "</div><div><img><p>400g Spaetzle</p></div><h5>Was du brauchst</h5><ul><li>250ml Milch</li><li>Salz</li></ul>"
       "<h5>Womit du kochst</h5><ul><li>Auflaufform</li></ul><h5>Koche dieses Rezept in 2 einfachen Schritten</h5>"
       "<ol><li><p>Die Zucchini reiben.</p></li><li><p>Alles backen.</p></li></ol></body></html>",
       "Spaetzle mit Zucchini", {"1 Zucchini", "400g Spaetzle", "250ml Milch", "Salz"},
       {"Die Zucchini reiben.", "Alles backen."}},
      {"a shop's product page giving the method before the ingredients",
       "<html><body><h1>Pan-seared beef</h1><div><strong>Nutritional Info:</strong><ul><li>Fat: 23g</li></ul></div>"
       "<div><strong>Cooking Instructions:</strong><ul><li><h5>1. PREPARE:</h5><p>Slice the capsicum into strips."
       "</p></li><li><h5>2. COOK:</h5><p>Sear the beef for 2 mins each side.</p></li></ul></div>"
       "<div><strong>Ingredients</strong><span>In your box:</span><ul><li>1 pack of beef sirloin</li>"
       "<li>1 capsicum</li></ul></div></body></html>",
       "Pan-seared beef", {"1 pack of beef sirloin", "1 capsicum"},
       {"1. PREPARE: Slice the capsicum into strips.", "2. COOK: Sear the beef for 2 mins each side."}},
      {"a list whose lines are labels with a checkbox, no <li>, and a paragraph of method per item",
       "<html><body><h1>Pasta</h1><h2>ingredi\xC3\xABnten</h2><span>2</span> personen<ul class=\"space\">"
       "<label class=\"flex\"><input type=\"checkbox\"><span class=\"[&>a]:underline\"><span>160</span> gr spaghetti"
       "</span></label><img src=\"line.png\"><label><input type=\"checkbox\"><span><span></span> snuf peper</span>"
       "</label></ul><h2>Bereiding</h2><ol><li><p><p>Kook de spaghetti gaar.</p></p><div><img src=\"a.jpg\"></div>"
       "</li><li><p><p>Serveer.</p></p></li></ol></body></html>",
       "Pasta", {"160 gr spaghetti", "snuf peper"}, {"Kook de spaghetti gaar.", "Serveer."}},
      {"each line a row of an amount cell and a food cell, the servings label beside its box, groups of a "
       "lower rank",
       "<html><body><h1>Nudeln</h1><h4>Zutaten f\xC3\xBCr:</h4><div><div><a>-</a><input type=\"number\" value=\"6\">"
       "<a>+</a></div><h5>Portionen</h5></div><div><h5>So\xC3\x9F" "e</h5><div class=\"flex\"><div>1 </div>"
       "<div> Zwiebel</div></div><div class=\"flex\"><div>0,25 TL</div><div> Salz</div></div><div><div>2 Eier</div>"
       "</div></div><div><h5>Pasta</h5><div><div>500 g</div><div><span>Nudeln</span> (z. B. Orecchiette)</div></div>"
       "</div><h4>Zubereitung</h4><p>Die Zwiebel schneiden.</p><p>Die Nudeln kochen.</p></body></html>",
       "Nudeln", {"So\xC3\x9F" "e:", "1 Zwiebel", "0,25 TL Salz", "2 Eier", "Pasta:", "500 g Nudeln (z. B. Orecchiette)"},
       {"Die Zwiebel schneiden.", "Die Nudeln kochen."}},
      {"lines as paragraphs with a newsletter box and an ad box among them",
       "<html><body><h1>Apple tart</h1><p><strong>Ingredients:</strong></p><p>- 250g pastry</p><p>- 4 apples</p>"
       "<div data-partial=\"cta\"><div class=\"article-newsletter-signup-cta\"><p>Sign up to our newsletter!</p>"
       "<a href=\"/n\">Subscribe to Site</a></div></div><div class=\"ad\"><span>Advertisement</span></div>"
       "<p>- Dash of whiskey</p><p><strong>Method:</strong></p><p>Bake the tart.</p></body></html>",
       "Apple tart", {"- 250g pastry", "- 4 apples", "- Dash of whiskey"}, {"Bake the tart."}},
      {"a bar of tabs over the lines in two units, the shown tab's lines taken, the tools after them",
       "<html><body><h1>Pancakes</h1><h3><span>Ingredients</span></h3><ul class=\"nav nav-tabs\" role=\"tablist\">"
       "<li><a role=\"tab\" href=\"#us\">US</a></li><li><a role=\"tab\" href=\"#metric\">METRIC</a></li></ul>"
       "<div class=\"tab-content\"><div class=\"tab-pane fade\" id=\"us\" role=\"tabpanel\"><p>8.8oz flour</p>"
       "<p>1 tsp vanilla</p><p>2 eggs</p></div><div class=\"tab-pane fade show active\" id=\"metric\" "
       "role=\"tabpanel\"><p>250g flour</p><p>1 tsp vanilla</p><p>2 eggs</p></div></div><h3><span>You'll Need</span></h3><div><p>Small pot</p>"
       "<p>Frying pan</p></div><h3>Method</h3><p>Whisk the batter.</p><p>Fry.</p></body></html>",
       "Pancakes", {"250g flour", "1 tsp vanilla", "2 eggs"}, {"Whisk the batter.", "Fry."}},
      {"two lines in one box, each with its amount",
       "<html><body><h1>Pancakes</h1><h3>Ingredients</h3><div><p>250g flour</p><p>1 tsp vanilla</p></div>"
       "<h3>Method</h3><p>Whisk.</p></body></html>",
       "Pancakes", {"250g flour", "1 tsp vanilla"}, {"Whisk."}},
      {"a group in Spanish",
       "<html><body><h1>Pizza</h1><h2>Ingredientes para la masa</h2><ul><li>500 g harina</li></ul>"
       "<h2>Preparaci&oacute;n</h2><ol><li>Amasar.</li></ol></body></html>",
       "Pizza", {"la masa:", "500 g harina"}, {"Amasar."}},
      {"empty recipe data; lines in divs under a group heading of a lower rank, units in attributes, a "
       "footnote and a second copy of the card",
       "<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Soup\","
       "\"recipeIngredient\":[],\"recipeInstructions\":[]}</script></head><body><h1>Soup</h1><div><h3>Ingredients</h3>"
       "<h4>SOUP</h4><div><b data-primary-unit=\"g\">\n195 </b>&nbsp;<span>ham</span></div>"
       "<div><b data-unit=\"tbsp\">2</b> <span>butter*</span></div><div><b>1</b> leek</div></div>"
       "<span>* See the tips.</span><div class=\"mobile\"><h3>Ingredients</h3><h4>SOUP</h4>"
       "<div><b data-primary-unit=\"g\">195</b>&nbsp;<span>ham</span></div><div><b data-unit=\"tbsp\">2</b> "
       "<span>butter*</span></div><div><b>1</b> leek</div></div><h2>Method</h2><ol><li>Fry.</li></ol>"
       "</body></html>",
       "Soup", {"SOUP:", "195 g &nbsp;ham", "2 tbsp butter*", "1 leek"}, {"Fry."}},
      {"labels in paragraphs, bulleted lines, and the method's list after its label",
       "<html><body><h1><span>Rice</span></h1><div><p><span>Ingredients:</span></p><div></div>"
       "<p><span>\xE2\x80\xA2 1 bag rice</span></p><div></div><p><span>&bull; 3/4 cup salsa</span></p>"
       "<p><span> </span></p><p><span>Directions: </span></p><ol><li><p>Heat the pan.</p></li>"
       "<li><p>Add the rice.</p></li></ol></div></body></html>",
       "Rice", {"1 bag rice", "3/4 cup salsa"}, {"Heat the pan.", "Add the rice."}},
      {"a grid of cells: a group label, a header row with the unit, each amount after its food, a total",
       "<html><body><h1>Glaze</h1><div><a href=\"#\">Ingredients</a></div><div><div>Group 1</div>"
       "<div><span class=\"sr-only\">Ingredient</span></div><div><span>KG</span></div><div>Boiling water</div>"
       "<div>0.160</div><div><a href=\"/p\">Glaze powder</a></div><div>1.000</div><div><strong>Total Weight"
       "</strong>: 1.160</div></div><div><a href=\"#\">Method</a></div><div><p>1. Mix.<br />2. Apply.</p></div>"
       "</body></html>",
       "Glaze", {"Group 1:", "0.160 KG Boiling water", "1.000 KG Glaze powder"}, {"1. Mix.", "2. Apply."}},
      {"a method label over a second heading and step blocks under titles; ads and comments left out",
       "<html><body><h1>Torta</h1><h2>Ingredienti</h2><ul><li>4 limoni</li><li>130 g zucchero</li></ul>"
       "<div class=\"prep\"><div class=\"head\"><span><p class=\"h2\">Preparazione</p><h2>Come fare: Torta</h2>"
       "</span><a href=\"#\" class=\"button\">Passo passo</a></div><div class=\"steps\"><h3>Crema</h3>"
       "<div class=\"step\"><p>Spremiamo i limoni e versiamo il succo.</p></div><div class=\"adv\"><p>Pubblicit&agrave;"
       "</p></div><div class=\"step\"><p>Mescoliamo lo zucchero.</p><div class=\"box\"><h3>In alternativa</h3><ul>"
       "<li>Usiamo il miele.</li></ul></div></div></div><div class=\"steps\"><h3>Decorazione</h3><div class=\"step\">"
       "<p>Decoriamo la torta con le fettine.</p></div></div></div><div class=\"comments\"><h3>Ottima</h3>"
       "<p>La rifaccio domani, grazie mille.</p></div></body></html>",
       "Torta", {"4 limoni", "130 g zucchero"},
       {"Crema", "Spremiamo i limoni e versiamo il succo.", "Mescoliamo lo zucchero.", "In alternativa",
        "Usiamo il miele.", "Decorazione", "Decoriamo la torta con le fettine."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecipe r;
    ASSERT_TRUE(ReadPageRecipe(c.page, r));
    EXPECT_EQ(r.from, "headings");
    EXPECT_EQ(r.name, c.title);
    EXPECT_EQ(r.ingredients, c.ingredients);
    std::vector<std::string> steps;
    // A step's lines and blanks as single blanks.
    for (const PageStep& s : r.steps) {
      std::string text;
      for (char ch : s.text) {
        if (ch == '\n') ch = ' ';
        if (!(ch == ' ' && (text.empty() || text.back() == ' '))) text += ch;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      steps.push_back(text);
    }
    EXPECT_EQ(steps, c.steps);
  }
  // The list under the next heading (or under a method label before the
  // ingredients) is no method unless its items read as sentences, and notes
  // are not a method.
  PageRecipe r;
  for (const char* page : {"<html><body><p><b>Methods</b></p><ul><li>Baking</li><li>Frying</li></ul><h2>Ingredients"
                           "</h2><ul><li>1 egg</li><li>1 cup milk</li></ul></body></html>",
                           "<html><body><h2>Ingredients</h2><ul><li>1 egg</li><li>1 cup milk</li></ul><h2>Try these</h2>"
                           "<ul><li>Pancakes</li><li>Waffles</li></ul></body></html>",
                           "<html><body><h2>Ingredients</h2><ul><li>1 egg</li><li>1 cup milk</li></ul><h2>Notes</h2>"
                           "<ul><li>Keeps for two days in the fridge.</li></ul></body></html>"})
    EXPECT_FALSE(ReadPageRecipe(page, r)) << page;
  // Prose under the heading is no list of ingredients.
  EXPECT_FALSE(ReadPageRecipe("<html><body><h2>Zutaten</h2><p>Mehl, Eier und Zucker sind alles, was man braucht, "
                              "wenn man an einem langen Sonntag einen einfachen Kuchen backen will, und dazu noch "
                              "etwas Geduld und ein warmer Ofen.</p><p>Mehr nicht.</p><h2>Zubereitung</h2>"
                              "<ol><li>Backen.</li></ol></body></html>",
                              r));
}

TEST(PageRecipe, RecipeDataShorterThanThePageTakesThePageLists) {
  // The data holds the first two ingredients and each step's opening words;
  // the page shows all of them in full (a step number glued to its text).
  const std::string data =
      "{\"@type\":\"Recipe\",\"name\":\"Gnocchi\",\"recipeIngredient\":[\"90 g Parmesan\",\"1Zwiebel\"],"
      "\"recipeInstructions\":[{\"@type\":\"HowToStep\",\"text\":\"Cook the gnocchi\"},"
      "{\"@type\":\"HowToStep\",\"text\":\"Serve\"}]}";
  const std::string fuller = "<html><head><script type=\"application/ld+json\">" + data +
                             "</script></head><body><ul class=\"menu\"><li>Home</li></ul>"
                             "<ol><li><span>1</span>Cook the gnocchi - Boil them in salted water for 3 minutes.</li>"
                             "<li><span>2</span>Serve - Top with the <b>sauce</b>.</li></ol>"
                             "<ul><li> 90 g Parmesan</li><li>1 Zwiebel</li><li>250 ml Milch</li></ul></body></html>";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(fuller, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"90 g Parmesan", "1 Zwiebel", "250 ml Milch"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Cook the gnocchi - Boil them in salted water for 3 minutes.");
  EXPECT_EQ(r.steps[1].text, "Serve - Top with the sauce.");
  // Lists that only repeat the data, or that begin elsewhere, leave it as it is.
  const std::string others = "<html><head><script type=\"application/ld+json\">" + data +
                             "</script></head><body><ul><li>90 g Parmesan</li><li>1 Zwiebel</li></ul>"
                             "<ul><li>Salt</li><li>90 g Parmesan</li><li>1 Zwiebel</li></ul>"
                             "<ol><li>Cook the gnocchi</li><li>Serve</li></ol></body></html>";
  ASSERT_TRUE(ReadPageRecipe(others, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"90 g Parmesan", "1Zwiebel"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Cook the gnocchi");
  // An article's list that repeats each line with a remark after a dash is
  // no fuller list, and neither is any list on a page that also shows the
  // data's own list unchanged.
  const std::string remarks = "<html><head><script type=\"application/ld+json\">" + data +
                              "</script></head><body><ul><li>90 g Parmesan - we love it aged for two years, its "
                              "flavour is deeper.</li><li>1 Zwiebel</li><li>250 ml Milch</li></ul></body></html>";
  ASSERT_TRUE(ReadPageRecipe(remarks, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"90 g Parmesan", "1Zwiebel"}));
  const std::string card = "<html><head><script type=\"application/ld+json\">" + data +
                           "</script></head><body><ul><li>90 g Parmesan</li><li>1 Zwiebel, chopped</li>"
                           "<li>250 ml Milch</li></ul><ul><li>90 g Parmesan</li><li>1 Zwiebel</li></ul></body></html>";
  ASSERT_TRUE(ReadPageRecipe(card, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"90 g Parmesan", "1Zwiebel"}));
  // Data lines written apart from the page, reordered, cut short or cut
  // into sentences: a page list saying them again with more words is
  // taken; a step label alone, a word the page lacks, a list of far more
  // words than the data's, or the data's own list shown too keep the data.
  struct Restated {
    const char* name;
    const char* body;
    std::vector<std::string> ingredients;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> dataLines = {"verse ravioli 500gr", "citroen 1"};
  const std::vector<std::string> dataSteps = {"Kook de ravioli.", "Meng de salie door de boter."};
  const Restated restated[] = {
      {"amounts first and remarks in the page's lines",
       "<ul><li>500 gr verse ravioli (met ricotta)</li><li>1 citroen</li></ul>"
       "<ol><li>Kook de ravioli.</li><li>Meng de helft van de salie door de boter.</li></ol>",
       {"500 gr verse ravioli (met ricotta)", "1 citroen"}, {"Kook de ravioli.", "Meng de helft van de salie door de boter."}},
      {"the data's steps as one step of the page, with more words",
       "<ol><li>Kook de ravioli. Meng de helft van de salie door de boter.</li></ol>", dataLines,
       {"Kook de ravioli. Meng de helft van de salie door de boter."}},
      {"a list that only happens to hold the data's words",
       "<ul><li>Koop 500gr verse ravioli of meer, uit de winkel om de hoek</li><li>Eet 1 citroen per week, meer "
       "hoeft niet</li></ul>",
       dataLines, dataSteps},
      {"only step labels added",
       "<ol><li>Step 1 Kook de ravioli.</li><li>Step 2 Meng de salie door de boter.</li></ol>", dataLines, dataSteps},
      {"a data word the page lacks",
       "<ul><li>500 gr ravioli (met ricotta)</li><li>1 citroen</li></ul>", dataLines, dataSteps},
      {"the data's list shown as well",
       "<ul><li>500 gr verse ravioli (met ricotta)</li><li>1 citroen</li></ul><ul><li>verse ravioli 500gr</li>"
       "<li>citroen 1</li></ul>",
       dataLines, dataSteps},
  };
  for (const Restated& c : restated) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ReadPageRecipe(
        std::string("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Ravioli\","
                    "\"recipeIngredient\":[\"verse ravioli 500gr\",\"citroen 1\"],\"recipeInstructions\":"
                    "[\"Kook de ravioli.\",\"Meng de salie door de boter.\"]}</script></head><body>") +
            c.body + "</body></html>",
        r));
    EXPECT_EQ(r.ingredients, c.ingredients);
    std::vector<std::string> steps;
    for (const PageStep& s : r.steps) steps.push_back(s.text);
    EXPECT_EQ(steps, c.steps);
  }
  // Ingredient names without amounts that the page lists with them are
  // taken though the amounts outnumber the names; a page list with as few
  // amounts as the data's is no such list.
  struct Named {
    const char* name;
    const char* body;
    std::vector<std::string> ingredients;
  };
  const std::vector<std::string> names = {"flour", "Of bacon", "salt"};
  const Named named[] = {
      {"amounts added", "<ul><li>1 1/2 cups all-purpose flour</li><li>5 Slices of bacon</li><li>salt</li></ul>",
       {"1 1/2 cups all-purpose flour", "5 Slices of bacon", "salt"}},
      {"no amounts added", "<ul><li>Why flour of this mill</li><li>Of bacon and its smoke in winter</li>"
       "<li>salt</li></ul>", names},
  };
  for (const Named& c : named) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ReadPageRecipe(
        std::string("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Tart\","
                    "\"recipeIngredient\":[\"flour\",\"Of bacon\",\"salt\"],\"recipeInstructions\":"
                    "[\"Bake.\"]}</script></head><body>") +
            c.body + "</body></html>",
        r));
    EXPECT_EQ(r.ingredients, c.ingredients);
  }
  // Steps that are only titles; the page shows each in a block with its
  // number and text. The block is the largest that holds one title only.
  const std::string blocks = "<html><head><script type=\"application/ld+json\">" + data +
                             "</script></head><body><div class=\"steps\"><h2>Instructions</h2>"
                             "<div class=\"row\"><div><p>1</p><p class=\"head\">Cook the gnocchi</p>"
                             "<div><p>Boil them.</p><ul><li>Drain.</li></ul></div></div></div>"
                             "<div class=\"row\"><p class=\"head\">Serve</p><p>Top with the sauce.</p></div>"
                             "</div><p>Comments</p></body></html>";
  ASSERT_TRUE(ReadPageRecipe(blocks, r));
  std::vector<std::string> texts;
  for (const PageStep& step : r.steps) texts.push_back((step.heading ? "# " : "") + step.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"# 1 Cook the gnocchi", "Boil them.", "Drain.", "# Serve",
                                             "Top with the sauce."}));
  // A title the page lacks leaves the data's steps.
  std::string missing = blocks;
  missing.replace(missing.find(">Serve<"), 7, ">Plate<");
  ASSERT_TRUE(ReadPageRecipe(missing, r));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Serve");
}

TEST(PageRecipe, ControlsInsideItemsLeaveNoText) {
  // Buttons and "add to list" links beside each ingredient, in a list under
  // a heading and in microdata items; a link that is the ingredient's own
  // name stays.
  const std::string headings = R"(<html><body><h1>Chicken &amp; Biscuits</h1><h4><span>Ingredients</span></h4>
    <ul><li>3 <a href="#" class="ingredient">chicken breasts</a>, diced <a href="#" class="to_shopping_list to_list"
      title="Add to shopping list" rel="3 chicken breasts">shopping list</a></li>
    <li>salt, to taste <button type="button">Add</button></li>
    <li>1 can biscuits <a href="#" aria-label="Add to cart">+ cart</a><span role="button">Swap</span></li></ul>
    <h4><span>How to make it</span></h4><ul><li>Cook on high.</li></ul></body></html>)";
  const std::string microdata = R"(<div itemscope itemtype="https://schema.org/Recipe"><h1 itemprop="name">Soup</h1>
    <ul><li itemprop="recipeIngredient">2 cups <a href="/leeks">leeks</a> <a class="btn add-to-list" href="#">Add to
      list</a></li><li itemprop="recipeIngredient"><select><option>1</option></select>1 potato</li></ul>
    <div itemprop="recipeInstructions"><p>Simmer.</p></div></div>)";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(headings, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"3 chicken breasts, diced", "salt, to taste", "1 can biscuits"}));
  ASSERT_TRUE(ReadPageRecipe(microdata, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"2 cups leeks", "1 potato"}));
}

TEST(PageRecipe, GreaterThanInAQuotedValueDoesNotEndTheTag) {
  // Utility-class names such as "[&>a]:underline" hold a '>'.
  const std::string page = R"(<html><body><h1 class="x>y">Toast</h1><h2>Ingredients</h2><ul>
    <li><span class="[&>a]:underline" data-x='a>b'>2 slices bread</span></li><li>1 cup milk</li></ul>
    <h2>Directions</h2><ol><li>Toast the bread.</li></ol></body></html>)";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page, r));
  EXPECT_EQ(PageTextToAnsi(r.name), "Toast");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"2 slices bread", "1 cup milk"}));
}

TEST(PageRecipe, RecipeDataWithoutIngredientsTakesThemFromHeadings) {
  // The JSON-LD has the steps only; the page shows the ingredients under a
  // heading with a footnote mark.
  const std::string page =
      "<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Pancakes\","
      "\"recipeInstructions\":[\"Mix.\",\"Fry.\"]}</script></head><body><h1>Pancakes</h1><h3>Zutaten*</h3>"
      "<ul><li>80 g Spinat</li><li>2 Eier</li></ul><p>* Beispielhafte Mengen.</p><h3>Zubereitung:</h3>"
      "<ol><li>Mischen.</li><li>Braten.</li></ol></body></html>";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page, r));
  EXPECT_EQ(r.from, "JSON-LD");
  EXPECT_EQ(r.name, "Pancakes");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"80 g Spinat", "2 Eier"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Mix.");
  // Without such headings the recipe keeps what its data has.
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"P\","
                             "\"recipeInstructions\":[\"Mix.\"]}</script></head><body><p>Story.</p></body></html>",
                             r));
  EXPECT_TRUE(r.ingredients.empty());
  EXPECT_EQ(r.steps.size(), 1u);
  // Microdata with every ingredient in one line joined by commas: the page's
  // own grouped list instead.
  const std::string lumped =
      "<html><body><article itemscope itemtype=\"http://schema.org/Recipe\"><meta itemprop=\"name\" "
      "content=\"Cupcakes\"><meta itemprop=\"recipeIngredient\" content=\"125ml milk, 1 tsp vinegar, 60ml oil, "
      "120g icing sugar\"><div itemprop=\"recipeInstructions\">Bake, cool and ice.</div><h2>Ingredients</h2>"
      "<h4>For the base</h4><ul><li><span>125ml</span> milk</li><li><span>1 tsp</span> vinegar</li><li>60ml oil</li>"
      "</ul><h4>For the frosting</h4><ul><li>120g icing sugar</li></ul><div data-unit=\"imperial\"style=\"display: "
      "none;\"><h4>For the base</h4><ul><li>4.38fl. oz milk</li></ul></div><h2>Method</h2><ul><li>Bake.</li>"
      "<li>Ice.</li></ul></article></body></html>";
  ASSERT_TRUE(ReadPageRecipe(lumped, r));
  EXPECT_EQ(r.from, "microdata");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"For the base:", "125ml milk", "1 tsp vinegar", "60ml oil",
                                                     "For the frosting:", "120g icing sugar"}));
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].text, "Bake, cool and ice.");
  // Without such a list the line stays; one line with fewer commas is an
  // ingredient of its own.
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":"
                             "\"P\",\"recipeIngredient\":[\"milk, vinegar, oil, sugar\"],\"recipeInstructions\":"
                             "[\"Mix.\"]}</script></head><body><p>Story.</p></body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"milk, vinegar, oil, sugar"}));
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":"
                             "\"P\",\"recipeIngredient\":[\"1 onion, peeled, chopped\"],\"recipeInstructions\":"
                             "[\"Mix.\"]}</script></head><body><h2>Ingredients</h2><ul><li>1 onion</li><li>salt</li>"
                             "</ul><h2>Method</h2><ol><li>Chop.</li></ol></body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 onion, peeled, chopped"}));
  EXPECT_EQ(r.steps[0].text, "Mix.");
  // Steps missing from the data come from a page whose ingredient groups
  // stand under headings of a lower rank than "Ingredients".
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":"
                             "\"Wraps\",\"recipeIngredient\":[\"tofu\",\"syrup\"]}</script></head><body><h2>"
                             "Ingredients</h2><h3>Tofu tenders</h3><ul><li>tofu</li></ul><h3>Honey mustard</h3><ul>"
                             "<li>syrup</li></ul><h2>Directions</h2><ol><li>Cut.</li><li>Roll.</li></ol><h3>Storage"
                             "</h3><ul><li>Eat soon.</li></ul></body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"tofu", "syrup"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[1].text, "Roll.");
  // Steps missing from the data, shown as bare text blocks under their
  // labels ("Schritt 01"): a step for each block, the labels left out, and
  // nothing from the next section. Where the section has a paragraph, only
  // its paragraphs are steps.
  const std::string blocks =
      "<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Bowl\","
      "\"recipeIngredient\":[\"200 g Tofu\",\"1 Ei\"]}</script></head><body><h2>Zutaten</h2><div><div>200 g Tofu"
      "</div><div>1 Ei</div></div><h2>Zubereitung</h2><div><div>Schritt 01</div><div>Den Tofu in St\u00fccke "
      "schneiden.</div><div>Schritt 02</div><div>Alles anrichten, guten Appetit :-)</div>";
  const std::string next = "<h2>Gekocht mit</h2><div><div>Ein Reiskocher f\u00fcr jeden Tag.</div></div></body></html>";
  ASSERT_TRUE(ReadPageRecipe(blocks + "</div>" + next, r));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Den Tofu in St\u00fccke schneiden.");
  EXPECT_EQ(r.steps[1].text, "Alles anrichten, guten Appetit :-)");
  ASSERT_TRUE(ReadPageRecipe(blocks + "<p>Warm servieren.</p></div>" + next, r));
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].text, "Warm servieren.");
  // Data lines cut apart at their commas, no steps, and headings that name
  // the dish before a dash: the page's own lists.
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":"
                             "\"Auflauf\",\"recipeIngredient\":[\"250 g Rindfleisch\",\" in St\u00fccken\",\" 1 Ei\","
                             "\" 1\",\"5 TL Senf\",\" Salz\"]}</script></head><body><h2>Auflauf &ndash; Die Zutaten</h2>"
                             "<ul><li>250 g Rindfleisch, in St\u00fccken</li><li>1 Ei</li><li>1,5 TL Senf</li><li>Salz</li>"
                             "</ul><h2>Auflauf &ndash; Die Zubereitung</h2><ol><li>Braten.</li></ol></body></html>",
                             r));
  EXPECT_EQ(r.ingredients.size(), 4u);
  EXPECT_EQ(r.ingredients[2], "1,5 TL Senf");
  ASSERT_EQ(r.steps.size(), 1u);
  // One bare word as the data's ingredients, and the page's table whose
  // cells stand on lines of their own in the source: a line for each row.
  ASSERT_TRUE(ReadPageRecipe("<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":"
                             "\"Chicken\",\"recipeIngredient\":\"Chicken\",\"recipeInstructions\":[\"Roast.\"]}"
                             "</script></head><body><h2>Ingredients</h2><table><tr>\n<td>\n  150ml\n</td>\n<td>\n"
                             "  red wine\n</td></tr><tr><td>1</td><td>whole chicken</td></tr></table><h2>Method</h2>"
                             "<p>Roast.</p></body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"150ml red wine", "1 whole chicken"}));
  // Instructions that only repeat the description, cut off mid-word: the
  // page's method under a heading that names the recipe, after a list
  // named as a list of ingredients. Without a method on the page they stay.
  const std::string described =
      "<html><head><script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Cake\","
      "\"description\":\"\\nMake the best cake with this recipe! Serve sli\",\"recipeIngredient\":[\"2 eggs\","
      "\"50 g sugar\"],\"recipeInstructions\":\"\\nMake the best cake with this recipe! Serve sli\"}</script>"
      "</head><body>";
  ASSERT_TRUE(ReadPageRecipe(described + "<span>Ingredi&euml;ntenlijst</span><ul><li>2 eggs</li><li>50 g sugar</li>"
                                         "</ul><h2>Recept: zelf cake maken</h2><p>Beat the eggs with the sugar.</p>"
                                         "<p>Bake for an hour at 180 degrees.</p><h2>More cakes</h2><p>Try our other cakes.</p>"
                                         "</body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"2 eggs", "50 g sugar"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Beat the eggs with the sugar.");
  EXPECT_EQ(r.steps[1].text, "Bake for an hour at 180 degrees.");
  ASSERT_TRUE(ReadPageRecipe(described + "<h2>Ingredients</h2><ul><li>2 eggs</li><li>50 g sugar</li></ul>"
                                         "<h2>About this cake</h2><p>My grandmother made it every Sunday.</p>"
                                         "</body></html>",
                             r));
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].text, "Make the best cake with this recipe! Serve sli");
  // Data with ingredients and no steps, on a page whose method stands as
  // paragraphs under a heading that repeats the dish's name (the page's
  // headline says something else). Under any other heading the paragraphs
  // are no method.
  struct NamedCase {
    const char* heading;
    size_t steps;
  };
  for (const NamedCase& c : {NamedCase{"Kohlrabi-Fenchel-Carpaccio", 2}, NamedCase{"Unser Markt", 0}}) {
    ASSERT_TRUE(ReadPageRecipe(std::string("<html><head><script type=\"application/ld+json\">{\"@type\":\"ItemList\","
                                           "\"itemListElement\":[{\"@type\":\"Recipe\",\"name\":\"Kohlrabi-Fenchel-"
                                           "Carpaccio\",\"recipeIngredient\":[\"1 Kohlrabi\",\"1 Fenchel\"]}]}</script>"
                                           "</head><body><h1>Kohlrabi hat Besseres verdient</h1><h2>Zutaten</h2><ol><li>"
                                           "1 Kohlrabi</li><li>1 Fenchel</li></ol><h2>") +
                                   c.heading +
                                   "</h2><p>Den Kohlrabi sch\u00e4len und hauchd\u00fcnn schneiden.</p><p>Mit "
                                   "Salz und Pfeffer abschmecken und servieren.</p><ol><li>Brokkoli</li></ol>"
                                   "</body></html>",
                               r))
        << c.heading;
    EXPECT_EQ(r.ingredients.size(), 2u) << c.heading;
    ASSERT_EQ(r.steps.size(), c.steps) << c.heading;
    if (c.steps) {
      EXPECT_EQ(r.steps[1].text, "Mit Salz und Pfeffer abschmecken und servieren.");
    }
  }
  PageRecipe h;
  ASSERT_TRUE(ReadHeadingRecipe("<h2>Ingredients</h2><h3>Tofu tenders</h3><ul><li>tofu</li></ul><h3>Honey mustard"
                                "</h3><ul><li>syrup</li></ul><h2>Directions</h2><ol><li>Cut.</li></ol>",
                                h));
  EXPECT_EQ(h.ingredients, (std::vector<std::string>{"Tofu tenders:", "tofu", "Honey mustard:", "syrup"}));
}

TEST(PageRecipe, TextBecomesProgramText) {
  struct Case {
    const char* utf8;
    const char* ansi;
  };
  const Case cases[] = {
      {"Salt &amp; pepper", "Salt & pepper"},
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", "Cr\xE8me br\xFBl\xE9\x65"},
      {"1\xC2\xBD cups", "1-1/2 cups"},
      {"2\xE2\x85\x93 cups", "2-1/3 cups"},
      {"\xE2\x80\x9CQuoted\xE2\x80\x9D", "\"Quoted\""},
      {"5 \xE2\x82\xAC", "5 \x80"},
      {"Bouillon \xC5\x93uf", "Bouillon \x9C" "uf"},
      {"\xE5\x91\xB3 miso", "? miso"},
      // Characters whose trailing bytes are quotes or fractions in
      // Windows-1252 ("椒鹽") stay one mark each.
      {"Tofu (\xE6\xA4\x92\xE9\xB9\xBD)", "Tofu (\?\?)"},
      // A Latin letter the code page lacks keeps its plain letter: no
      // mark for the ingredient reader to strip off a word's start.
      {"mas\xC5\x82o, \xC4\x8Dierne korenie", "maslo, cierne korenie"},
      // Symbols whose trailing bytes hold a Windows-1252 mark that the line
      // cleaning drops (0x99) left stray letters behind.
      {"I \xE2\x99\xA5 soup \xE2\x99\xAA \xE2\x99\xA1", "I ? soup ? ?"},
      {"<span class=\"[&>a]:underline\">2 slices</span> bread", "2 slices bread"},
      {"<b>Bold</b> and <a href='x'>link</a><br>next", "Bold and link next"},
      {"Rock &amp;#39;n roll", "Rock 'n roll"},
      // Named and hexadecimal references encoded twice; an "&" that begins
      // no reference stays, even after a reference was decoded.
      {"1 lim&amp;atilde;o, a&amp;ccedil;&amp;uacute;car", "1 lim\xE3o, a\xE7\xFA" "car"},
      {"Caf&amp;#xE9; &amp; AT&amp;T; &amp;notanentity;", "Caf\xE9 & AT&T; &notanentity;"},
      // Markup encoded as text goes once decoded; a text's own "<" stays.
      {"Adapted from &lt;i&gt;At Home&lt;/i&gt;&lt;br/&gt;2023", "Adapted from At Home 2023"},
      {"Bake &lt;20 min&gt; at &lt; 180 &lt;b", "Bake <20 min> at < 180 <b"},
      {"&Eacute;pluchez &agrave; &Yacute; 1 &plusmn; 2&middot;", "\xC9pluchez \xE0 \xDD 1 \xB1 2\xB7"},
      // The names of such letters, once or twice encoded; a name outside
      // HTML's stays as written.
      {"&scaron;tipka soli, &Zcaron;el&eacute;, pom&uacute;&ccaron;en&aacute;, &amp;lstrok;, &sfoo;",
       "\x9Atipka soli, \x8E" "el\xE9, pom\xFA" "cen\xE1, l, &sfoo;"},
      // Numeric references the table has no row for: their characters, as
      // written out; those it has a row for keep their row's text; a
      // control or a number out of range stays as written.
      {"Poh&#269;ovka &#x10D; Mie&#353;ajte &#8364;5 &#8211; &#1; &#99999999;",
       "Pohcovka c Mie\x9A" "ajte \x80" "5 - &#1; &#99999999;"},
      {"  spaced \t out  ", "spaced out"},
      // UTF-8 read as Windows-1252 and encoded again is mended ("1Â¼",
      // "CafÃ©", "isnâ€™t"); a real "Â" or "Ã" keeps the text as it is.
      {"1\xC3\x82\xC2\xBC cups half and half", "1-1/4 cups half and half"},
      {"Caf\xC3\x83\xC2\xA9 fil\xC3\x83\xC2\xA9, isn\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2t", "Caf\xE9 fil\xE9, isn't"},
      {"S\xC3\xA3o Paulo, \xC3\x82ngela", "S\xE3o Paulo, \xC2ngela"},
      {"\xC3\x82NGELA EM S\xC3\x83O PAULO \xC2\xBD", "\xC2NGELA EM S\xC3O PAULO 1/2"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageTextToAnsi(c.utf8), c.ansi) << c.utf8;
}

// Pages declaring a single-byte charset hold their recipe data in
// Windows-1252 bytes; the JSON reader needs them as UTF-8.
TEST(PageRecipe, SingleByteCharsetPages) {
  struct Case {
    const char* name;
    std::string head;
    std::string title;  // as written in the page
    bool read;
  };
  const std::string latin1 = "Cr\xE8me br\xFBl\xE9" "e \x9C" "ufs";
  const std::string utf8 = "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e \xC5\x93" "ufs";
  const Case cases[] = {
      {"meta http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">", latin1, true},
      {"meta charset", "<meta charset='Windows-1252'>", latin1, true},
      {"labelled Latin-1, written in UTF-8", "<meta charset=\"ISO-8859-1\">", utf8, true},
      {"no label, single bytes", "", latin1, false},
      {"labelled UTF-8, single bytes", "<meta charset=\"utf-8\">", latin1, false},
  };
  for (const Case& c : cases) {
    const std::string page = "<html><head>" + c.head + "<script type=\"application/ld+json\">" +
                             R"({"@type":"Recipe","name":")" + c.title +
                             R"(","recipeIngredient":["2 )" + c.title + R"("],"recipeInstructions":["Mix."]})" +
                             "</script></head><body></body></html>";
    PageRecipe r;
    ASSERT_EQ(ReadPageRecipe(page, r), c.read) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(PageTextToAnsi(r.name), latin1) << c.name;
    ASSERT_EQ(r.ingredients.size(), 1u) << c.name;
    EXPECT_EQ(PageTextToAnsi(r.ingredients[0]), "2 " + latin1) << c.name;
  }
}

// Lists each under a short line of text that names its part, as page
// builders write them (bold text in a paragraph, not a heading).
TEST(PageRecipe, ListsNamedByLinesOfText) {
  const std::string page =
      "<html><body><h1>Burrito</h1><p>SUPPLIES USED:</p><p>Skillet</p><p><span>INGREDIENTS:</span></p>"
      "<p><span style=\"font-weight:700\">Tortillas</span></p><ul><li><p>2 cups flour</p></li><li>1 tsp salt</li></ul>"
      "<div><br></div><p><span style=\"font-weight:700\">Rice</span></p><ul><li>1 cup rice</li></ul>"
      "<p>Aioli Ingredients:</p><ul><li>1 cup mayonnaise</li></ul><p>INSTRUCTIONS:</p><p>Tortillas Method:</p>"
      "<ol><li>Mix the flour.</li><li>Cook.</li></ol><p>Aioli Method</p><p>:</p><ol><li>Stir.</li></ol></body></html>";
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(page, r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"Tortillas:", "2 cups flour", "1 tsp salt", "Rice:", "1 cup rice",
                                                     "Aioli Ingredients:", "1 cup mayonnaise"}));
  ASSERT_EQ(r.steps.size(), 5u);
  EXPECT_TRUE(r.steps[0].heading);
  EXPECT_EQ(r.steps[0].text, "Tortillas Method");
  EXPECT_EQ(r.steps[2].text, "Cook.");
  EXPECT_TRUE(r.steps[3].heading);
  EXPECT_EQ(r.steps[3].text, "Aioli Method");
  // One such line alone after the list names no group: the ingredients end
  // before it, and its list is not taken in.
  ASSERT_TRUE(ReadPageRecipe("<html><body><h1>Soup</h1><h2>Ingredients</h2><ul><li>1 leek</li><li>1 l stock</li></ul>"
                             "<p>Serving ideas</p><ul><li>bread</li></ul><h2>Method</h2><ol><li>Simmer.</li></ol>"
                             "</body></html>",
                             r));
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"1 leek", "1 l stock"}));
  EXPECT_EQ(r.steps.size(), 1u);
}

// A page with neither recipe data nor headings: a list of amounts and the
// paragraphs after it.
TEST(PageRecipe, ListOfAmountsFollowedByParagraphs) {
  struct Case {
    const char* name;
    const char* body;
    size_t ingredients;  // 0: no recipe
    size_t steps;
  };
  const Case cases[] = {
      {"list, then the method up to a credit line",
       "<ul><li>Home</li><li>Recipes</li></ul><h1>Lasagna</h1><div><ul><li>1\xC2\xBD pounds eggplant</li>"
       "<li>&frac12; cup olive oil</li><li>Salt and pepper</li><li>2 eggs</li></ul></div><div><p><img src=a.jpg></p>"
       "<p>Preheat the oven. Roast the eggplant.</p><hr><p>Bake for 60 minutes (until bubbly).</p></div>"
       "<p>Copyright 2014, All Rights Reserved</p><p>Another sentence that is not the method.</p>",
       4, 2},
      {"the method ends at a heading",
       "<h1>Carrots</h1><h3>Recipe: Carrots</h3><ul><li>The thick end of 3 carrots</li><li>Orange juice</li>"
       "<li>1/4 tsp. salt</li><li>1 Tbs. soy sauce</li></ul><p>Cut the carrots into rounds.</p>"
       "<h3>Variation</h3><p>Omit the salt and add stock.</p>",
       4, 1},
      {"a list without amounts", "<ul><li>Home</li><li>About us</li><li>Contact</li></ul><p>Welcome to our site.</p>", 0, 0},
      {"too short a list", "<ul><li>2 eggs</li><li>1 cup milk</li></ul><p>Whisk them together well.</p>", 0, 0},
      {"amounts without sentences after them",
       "<ul><li>2 eggs</li><li>1 cup milk</li><li>3 apples</li></ul><p>Serves 4 (per person)</p>", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecipe r;
    const std::string page = std::string("<html><body>") + c.body + "</body></html>";
    ASSERT_EQ(ReadPageRecipe(page, r), c.ingredients > 0);
    if (c.ingredients == 0) continue;
    EXPECT_EQ(r.from, "page lists");
    EXPECT_EQ(r.ingredients.size(), c.ingredients);
    EXPECT_EQ(r.steps.size(), c.steps);
    EXPECT_FALSE(r.name.empty());
  }
}

TEST(PageRecipe, PartsNamedByTheirClass) {
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe("<html><body><h1>brittle</h1><p>A story.</p><dl class='ingredients'><h3>brittle</h3>"
                             "<dt><a href='s.html'><img src='s.png'/><b>brown sugar</b></a><u>45 g</u></dt>"
                             "<dt><b>sesame seeds</b><u>35 g</u></dt></dl><ul class='instructions'><li>Melt the "
                             "<i>45 g</i> of sugar.</li><li>Add the seeds.</li></ul></body></html>",
                             r));
  EXPECT_EQ(r.from, "page classes");
  EXPECT_EQ(r.name, "brittle");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"brittle:", "brown sugar 45 g", "sesame seeds 35 g"}));
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "Melt the 45 g of sugar.");
  // Both parts are needed, and more than one ingredient.
  for (const char* body : {"<ul class=\"ingredients\"><li>1 egg</li><li>milk</li></ul><p>Mix.</p>",
                           "<ul class=\"ingredients\"><li>1 egg</li></ul><ol class=\"steps\"><li>Fry.</li></ol>",
                           "<ul class=\"method\"><li>Fry.</li></ul><ul class=\"ingredients\"><li>1 egg</li>"
                           "<li>milk</li></ul>"})
    EXPECT_FALSE(ReadPageRecipe(std::string("<html><body>") + body + "</body></html>", r)) << body;
}

TEST(PageRecipe, BulletedLinesAmongTheMethod) {
  // Ingredient lines behind text bullets in a column beside each step; the
  // site's name in a header h1 is no title.
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(
      "<html><body><header><h1 class=\"site-title\"><a href=\"/\">FEL!X</a></h1></header><h1>Piccata</h1>"
      "<p>Ob das Schnitzel original ist, bleibt dahingestellt.</p><div><div><p><em>\xE2\x80\xA2 15 g Parmesan<br />"
      "&bull; 1 Ei<br />\xE2\x80\xA2 Salz</em></p></div><div><p><b>1</b>TEIG:<br />Parmesan fein reiben und mischen."
      "</p></div></div><div><div><p>\xE2\x80\xA2 1 EL Butter</p></div><div><p>Beidseitig ausbacken, abtropfen lassen."
      "</p><p>nicht scharf</p></div></div><h3>Diesen Beitrag drucken</h3><p>Klicken zum Ausdrucken.</p>"
      "</body></html>",
      r));
  EXPECT_EQ(r.from, "page bullets");
  EXPECT_EQ(r.name, "Piccata");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"15 g Parmesan", "1 Ei", "Salz", "1 EL Butter"}));
  std::vector<std::string> steps;
  for (const PageStep& s : r.steps) steps.push_back(s.text);
  EXPECT_EQ(steps, (std::vector<std::string>{"1TEIG:", "Parmesan fein reiben und mischen.",
                                             "Beidseitig ausbacken, abtropfen lassen.", "nicht scharf"}));
  // Too few bulleted lines, bullets that are no amounts, and no sentence
  // among the other lines.
  for (const char* body : {"<p>&bull; 1 egg<br>&bull; 2 cups milk</p><p>Whisk them well together.</p>",
                           "<p>&bull; Fast<br>&bull; Cheap<br>&bull; 1 pan<br>&bull; Easy</p><p>Our plan suits "
                           "every kitchen.</p>",
                           "<p>&bull; 1 egg<br>&bull; 2 cups milk<br>&bull; 1 pinch salt</p><p>Serves 2</p>"})
    EXPECT_FALSE(ReadPageRecipe(std::string("<html><body>") + body + "</body></html>", r)) << body;
}

TEST(PageRecipe, IngredientParagraphsUnderALabelThenStepLists) {
  // Two parts, each a label paragraph, its lines as paragraphs (a spacer
  // and a footnote among them) and its steps as lists without a label.
  PageRecipe r;
  ASSERT_TRUE(ReadPageRecipe(
      "<html><body><h1>B\xC3\xBCrli</h1><p>Un petit pain de Saint-Gall.</p>"
      "<p><span>Ingr&eacute;dients pour le levain (1 nuit)</span></p><p><b>150 g de farine</b></p>"
      "<p><b>150 g d&#39;eau</b></p><p>&nbsp;</p><ul><li>Mettre le levain dans un bol,</li></ul>"
      "<ul><li>Couvrir et laisser fermenter 3 heures.</li></ul><p>&nbsp;</p>"
      "<p>Ingr&eacute;dients pour la p&acirc;te</p><p><b>470 g de farine *</b></p><p><b>14 g de sel</b></p>"
      "<p>* Les types de farine, c&#39;est ICI</p><ul><li>P&eacute;trir 10 minutes.</li><li>Cuire.</li></ul>"
      "<p>Bon app&eacute;tit !</p></body></html>",
      r));
  EXPECT_EQ(r.from, "labelled paragraphs");
  EXPECT_EQ(r.name, "B\xC3\xBCrli");
  EXPECT_EQ(r.ingredients, (std::vector<std::string>{"150 g de farine", "150 g d&#39;eau",
                                                     "la p&acirc;te:", "470 g de farine *", "14 g de sel"}));
  std::vector<std::string> steps;
  for (const PageStep& s : r.steps) steps.push_back(s.text);
  EXPECT_EQ(steps, (std::vector<std::string>{"Mettre le levain dans un bol,", "Couvrir et laisser fermenter 3 heures.",
                                             "P&eacute;trir 10 minutes.", "Cuire."}));
  // Lines that are no amounts, a single line, and lists holding no sentence.
  for (const char* body : {"<p>Ingredients</p><p>Love</p><p>Patience</p><ul><li>Give them freely to all.</li></ul>",
                           "<p>Ingredients</p><p>2 eggs</p><ul><li>Beat the eggs well.</li></ul>",
                           "<p>Ingredients</p><p>2 eggs</p><p>1 cup milk</p><ul><li>Pancakes</li><li>Waffles</li></ul>"})
    EXPECT_FALSE(ReadPageRecipe(std::string("<html><body>") + body + "</body></html>", r)) << body;
}

// The stored title is the dish's name, without the framing a site gives it.
TEST(PageRecipe, TitleWithoutTheSiteFraming) {
  struct Case {
    const char* head;  // the page's head tags
    const char* name;  // the recipe data's name ("" for none), or the page's <h1> instead
    const char* title;
  };
  const Case cases[] = {
      {"", "Arretjescake &#8211; Recept", "Arretjescake"},
      {"", "Apple Pie \u2013 Recipe", "Apple Pie"},
      {"", "Apple Pie - Recipe | Ann Bakes", "Apple Pie - Recipe | Ann Bakes"},
      {"<meta property=\"og:site_name\" content=\"Ann Bakes\">", "Apple Pie - Recipe | Ann Bakes", "Apple Pie"},
      {"<link rel=\"canonical\" href=\"https://www.annbakes.test/pie/\">", "Apple Pie | AnnBakes.test", "Apple Pie"},
      {"<link rel=\"canonical\" href=\"https://annbakes.test/pie/\">", "Apple Pie - Ann Bakes", "Apple Pie"},
      // A leading "Recette de" frames the page's heading, while the recipe
      // data's own name keeps it.
      {"", "<h1>Recette de Cr\u00eape savoyarde</h1>", "Cr\u00eape savoyarde"},
      {"", "<h1>Recette d\u2019agneau confit</h1>", "agneau confit"},
      {"", "<h1>Receta de paella</h1>", "paella"},
      {"", "Receita de Costelinha de Porco", "Receita de Costelinha de Porco"},
      {"", "Apple Pie - Receptek", "Apple Pie"},
      // A framed name with more words after the page's heading: the heading.
      {"<link rel=\"canonical\" href=\"https://annbakes.test/pie/\">",
       "Cherry Pie Recipe with photo - AnnBakes.test - Recipes", "Cherry Pie"},
      {"", "Cherry Pie with Almonds", "Cherry Pie with Almonds"},
      {"", "Cherry Pies - Recipe", "Cherry Pies"},
      // Titles that only look framed keep their words.
      {"", "Tiramisu ohne Ei \u2013 Dolci f\u00fcr alle!", "Tiramisu ohne Ei \u2013 Dolci f\u00fcr alle!"},
      {"", "Fish - Chips", "Fish - Chips"},
      {"", "Recipe", "Recipe"},
      {"", "- Recipe", "- Recipe"},
      {"", "<h1>Recette de</h1>", "Recette de"},
      {"", "Recettes de No\u00ebl", "Recettes de No\u00ebl"},
      // Without a name in the data: the page's heading, not its <title>.
      {"<title>Pie | Ann Bakes</title>", "", "Cherry Pie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view name = c.name;
    const bool heading = name.starts_with("<h1>");
    std::string json = R"({"@type":"Recipe","recipeIngredient":["1 egg"],"recipeInstructions":"Bake.")";
    if (*c.name && !heading) json += std::string(R"(,"name":")") + c.name + "\"";
    const std::string page = std::string("<html><head>") + c.head + "<script type=\"application/ld+json\">" + json +
                             "}</script></head><body>" + (heading ? c.name : "<h1>Cherry Pie</h1>") +
                             "</body></html>";
    PageRecipe r;
    ASSERT_TRUE(ReadPageRecipe(page, r));
    EXPECT_EQ(r.name, c.title);
  }
}

TEST(PageRecipe, ServingsOfARecipeReadFromThePage) {
  // The page's lists make the recipe; its servings come from recipe data
  // without lists, else from a servings label in the text.
  struct Case {
    const char* head;  // a JSON-LD block or ""
    const char* body;  // before the lists
    const char* yield;
  };
  const Case cases[] = {
      {R"({"@type":"Recipe","name":"Bars","recipeYield":"24"})", "<p>Makes: 6 Bars</p>", "24"},
      {"", "<ul><li><strong>Makes</strong> <p>12 servings</p></li></ul>", "12 servings"},
      {"", "<p><b>Tidsm&aelig;ngde</b>:2 timer <b>M&aelig;ngde</b>: 8 pers.</p>", "8 pers."},
      {"", "<p>Serves 4</p>", "4"},
      {"", "<p><b>Makes</b> a great gift</p><p>2 of them</p>", ""},
      {"", "<p>Prep time</p><p>20 minutes</p>", ""},
      {"", "<p>Makes 24 ounces</p>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string page = "<html><head>";
    if (*c.head) page += std::string("<script type=\"application/ld+json\">") + c.head + "</script>";
    page += std::string("</head><body><h1>Bars</h1>") + c.body +
            "<h2>Ingredients</h2><ul><li>1 cup oats</li></ul><h2>Method</h2><ol><li>Bake.</li></ol></body></html>";
    PageRecipe r;
    ASSERT_TRUE(ReadPageRecipe(page, r));
    EXPECT_EQ(r.yield, c.yield);
  }
}

TEST(PageRecipe, CanonicalAddress) {
  EXPECT_EQ(PageCanonicalUrl("<html><head><meta property=\"og:url\" content=\"https://b.test/og\">"
                             "<link rel=\"canonical\" href=\"https://b.test/pie/\"></head><body>"),
            "https://b.test/pie/");
  EXPECT_EQ(PageCanonicalUrl("<html><head><meta property='og:url' content='https://b.test/og'></head>"), "https://b.test/og");
  EXPECT_EQ(PageCanonicalUrl("<html><head><link rel=\"canonical\" href=\"/relative\"></head>"), "");
  EXPECT_EQ(PageCanonicalUrl("<html><body><link rel=\"canonical\" href=\"https://late.test/\">"), "");
}

}  // namespace
}  // namespace pantrela
