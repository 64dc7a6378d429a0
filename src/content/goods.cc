#include "content/goods.h"

#include <algorithm>
#include <cctype>

namespace boralmi {

namespace {

// A range that rests on no price survey. "survey" in a source names the
// retail price surveys of aT (KAMIS) and the Korea Consumer Agency (KCA).
constexpr std::string_view kEstimate = "estimate";

}  // namespace

// name, size, counter, low, high (won a unit), most units bought at once, cap (won in one go),
// source of the range, source of the cap
const std::vector<Good> GOODS{
    // Vegetables
    {"배추", "", "포기", 3000, 12000, 10, 50000, "survey (aT/KAMIS or KCA), late 2024: 4,900-9,400원 a head",
     "estimate: ten heads for kimchi-making at about 5,000원"},
    {"무", "", "개", 1500, 4500, 5, 15000, "survey (aT/KAMIS or KCA): about 3,600원", kEstimate},
    {"양파", "1kg", "봉지", 1500, 4000, 3, 12000, "survey (aT/KAMIS or KCA): about 2,100원 a kg", kEstimate},
    {"고구마", "1kg", "봉지", 3000, 8000, 3, 20000, kEstimate, kEstimate},
    {"감자", "1kg", "봉지", 2500, 6500, 3, 16000, kEstimate, kEstimate},
    {"대파", "", "단", 2000, 5000, 3, 12000, kEstimate, kEstimate},
    {"오이", "", "개", 600, 1800, 10, 15000, kEstimate, kEstimate},
    {"애호박", "", "개", 1000, 3000, 5, 12000, kEstimate, kEstimate},
    {"콩나물", "", "봉지", 1000, 2500, 3, 6000, kEstimate, kEstimate},
    {"양배추", "", "통", 2500, 6000, 3, 15000, kEstimate, kEstimate},
    // Fruit
    {"사과", "", "개", 1500, 5000, 10, 40000, "estimate, from 10 for about 26,900원",
     "estimate: ten apples at about 4,000원, a boxful"},
    {"사과", "10개", "봉지", 18000, 35000, 1, 35000,
     "survey (aT/KAMIS or KCA), Nov 2025: 10 for about 26,900원", kEstimate},
    {"배", "", "개", 2000, 7000, 10, 50000, "estimate, from 10 for about 26,000원",
     "estimate: ten pears at about 5,000원, a boxful"},
    {"배", "10개", "상자", 18000, 35000, 1, 35000,
     "survey (aT/KAMIS or KCA), Nov 2025: 10 for about 26,000원", kEstimate},
    {"귤", "1kg", "봉지", 3000, 8000, 3, 20000, kEstimate, kEstimate},
    {"귤", "5kg", "상자", 15000, 35000, 1, 35000, kEstimate, kEstimate},
    {"수박", "", "통", 15000, 35000, 1, 35000, kEstimate, kEstimate},
    {"참외", "", "개", 1500, 4000, 10, 30000, kEstimate, kEstimate},
    {"바나나", "", "송이", 2500, 6000, 3, 15000, kEstimate, kEstimate},
    {"복숭아", "", "개", 1500, 5000, 10, 40000, kEstimate, kEstimate},
    {"한라봉", "", "개", 2000, 5000, 10, 40000, kEstimate, kEstimate},
    {"딸기", "500g", "팩", 6000, 15000, 3, 36000, kEstimate, kEstimate},
    // Eggs, tofu, milk and water
    {"달걀", "", "판", 5500, 10000, 3, 25000,
     "survey (aT/KAMIS or KCA), May 2025: 30 large eggs about 7,000원", kEstimate},
    {"달걀", "", "개", 200, 500, 10, 5000, "estimate, from 30 for about 7,000원", kEstimate},
    {"두부", "", "모", 1000, 4500, 5, 12000, kEstimate, kEstimate},
    {"우유", "1L", "팩", 2500, 4000, 5, 15000, kEstimate, kEstimate},
    {"요구르트", "", "병", 200, 1500, 10, 10000, kEstimate, kEstimate},
    {"생수", "2L", "병", 500, 1500, 10, 10000, kEstimate, kEstimate},
    // Rice, noodles, sauces and dried food
    {"쌀", "10kg", "포대", 27000, 38000, 2, 70000, "estimate, from 20kg for 59,800-68,400원 (2025)",
     kEstimate},
    {"라면", "", "봉지", 600, 1400, 10, 10000, "survey (aT/KAMIS or KCA): about 790-800원 a pack", kEstimate},
    {"라면", "5개", "묶음", 3500, 6500, 1, 6500, "estimate, from about 790-800원 a pack", kEstimate},
    {"국수", "", "봉지", 2000, 5000, 3, 12000, kEstimate, kEstimate},
    {"빵", "", "개", 1500, 4500, 10, 30000, kEstimate, kEstimate},
    {"김치", "1kg", "봉지", 6000, 15000, 3, 40000, kEstimate, kEstimate},
    {"된장", "1kg", "통", 5000, 13000, 2, 26000, kEstimate, kEstimate},
    {"고추장", "1kg", "통", 7000, 17000, 2, 34000, kEstimate, kEstimate},
    {"간장", "", "병", 3000, 9000, 2, 18000, kEstimate, kEstimate},
    {"식용유", "1.8L", "병", 6000, 13000, 3, 30000, kEstimate, kEstimate},
    {"설탕", "1kg", "봉지", 1500, 3500, 3, 9000, kEstimate, kEstimate},
    {"소금", "1kg", "봉지", 1000, 4000, 3, 10000, kEstimate, kEstimate},
    {"미역", "", "봉지", 2000, 8000, 3, 20000, kEstimate, kEstimate},
    {"멸치", "", "봉지", 5000, 20000, 2, 40000, kEstimate, kEstimate},
    {"김", "", "봉지", 250, 2500, 10, 15000, kEstimate, kEstimate},
    {"참치", "", "캔", 1500, 4000, 10, 30000, kEstimate, kEstimate},
    // Meat and fish
    {"고등어", "", "손", 5000, 12000, 3, 30000, kEstimate, kEstimate},
    {"오징어", "", "마리", 3000, 9000, 10, 40000, kEstimate, kEstimate},
    {"닭", "", "마리", 5000, 12000, 3, 30000, kEstimate, kEstimate},
    {"고등어", "", "마리", 2500, 7000, 10, 35000, kEstimate, kEstimate},
    {"전복", "", "마리", 2500, 10000, 10, 50000, kEstimate, "estimate: a gift box of ten at about 5,000원"},
    {"굴비", "", "마리", 2000, 12000, 10, 50000, kEstimate,
     "estimate: a string of ten (한 두름 is twenty) at about 5,000원"},
    {"조기", "", "마리", 1500, 5000, 10, 40000, kEstimate, kEstimate},
    {"삼겹살", "", "근", 13000, 22000, 2, 44000, kEstimate, kEstimate},
    {"소고기", "", "근", 20000, 60000, 2, 120000, kEstimate, kEstimate},
    // Household
    {"휴지", "", "롤", 400, 1300, 10, 12000, "survey (aT/KAMIS or KCA), 2024: about 920-960원 a roll",
     kEstimate},
    {"휴지", "30롤", "묶음", 12000, 30000, 1, 30000, "estimate, from about 920-960원 a roll", kEstimate},
    {"비누", "", "개", 700, 4000, 10, 20000, kEstimate, kEstimate},
    {"치약", "", "개", 1500, 7000, 5, 20000, kEstimate, kEstimate},
    {"칫솔", "", "개", 1000, 4000, 10, 20000, kEstimate, kEstimate},
    {"샴푸", "", "통", 6000, 16000, 3, 40000, kEstimate, kEstimate},
    {"세제", "", "통", 8000, 20000, 2, 40000, kEstimate, kEstimate},
    {"수건", "", "장", 2000, 12000, 10, 40000, kEstimate, "estimate: ten towels at about 4,000원"},
    {"고무장갑", "", "켤레", 1500, 4500, 5, 15000, kEstimate, kEstimate},
    {"접시", "", "개", 2000, 10000, 10, 50000, kEstimate, kEstimate},
    {"컵", "", "개", 1000, 6000, 10, 40000, kEstimate, kEstimate},
    {"목장갑", "", "켤레", 250, 1500, 10, 10000, kEstimate, kEstimate},
    // Clothes and the rest
    {"양말", "", "켤레", 1000, 5000, 10, 30000, kEstimate, kEstimate},
    {"장갑", "", "켤레", 5000, 25000, 3, 50000, kEstimate, kEstimate},
    {"티셔츠", "", "장", 5000, 20000, 5, 50000, kEstimate, kEstimate},
    {"슬리퍼", "", "켤레", 3000, 15000, 3, 30000, kEstimate, kEstimate},
    {"우산", "", "개", 5000, 25000, 1, 25000, kEstimate, kEstimate},
    {"마스크", "", "장", 200, 1500, 10, 10000, kEstimate, kEstimate},
    {"건전지", "", "개", 500, 2500, 10, 15000, kEstimate, kEstimate},
    {"공책", "", "권", 1000, 3500, 10, 20000, kEstimate, kEstimate},
    {"연필", "", "자루", 300, 1500, 10, 10000, kEstimate, kEstimate},
    {"장미", "", "송이", 1500, 5000, 10, 40000, kEstimate, kEstimate},
};

const std::vector<std::string>& good_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Good& good : GOODS) {
      if (std::find(list.begin(), list.end(), good.name) == list.end()) list.emplace_back(good.name);
    }
    return list;
  }();
  return names;
}

namespace {

// "쌀 10kg ", "사과 10개들이 " or "배추 ": the name with the size, ready for
// a count. A size that counts pieces holds them: "10개들이".
std::string named(const Good& good) {
  std::string text(good.name);
  text += ' ';
  if (good.size.empty()) return text;
  const bool measure = std::isalpha(static_cast<unsigned char>(good.size.back())) != 0;  // kg, g, L
  return (text += good.size) += measure ? " " : "들이 ";
}

}  // namespace

std::string unit_phrase(const Good& good) { return named(good) + "한 " + std::string(good.counter); }

std::string count_phrase(const Good& good, int count) {
  return named(good) + std::to_string(count) + std::string(good.counter);
}

std::string bought_phrase(const Good& good) {
  std::string text(good.name);
  if (!good.size.empty()) ((text += ' ') += good.size) += "짜리";
  return text;
}

std::vector<const Good*> goods_at(std::initializer_list<int> prices, int count, std::string_view other_than) {
  std::vector<const Good*> fit;
  for (const Good& good : GOODS) {
    const bool sold = std::all_of(prices.begin(), prices.end(),
                                  [&good](int price) { return good.low <= price && price <= good.high; });
    if (sold && good.most >= count && good.name != other_than) fit.push_back(&good);
  }
  return fit;
}

}  // namespace boralmi
