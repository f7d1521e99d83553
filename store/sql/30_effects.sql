-- Delivered entries of the effect and border lists; each list is read in ascending position (0-based).
-- The code column holds the one-character code that programs store (as its character code) and the card receives.

-- Entry effects: 0-34 codes 0-9, a-w, z, \; the rich-text, clock-display and U-disk lists leave out r, s, z and \
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 0, '0', '(0)随机', '(0)隨機', '(0) Random');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 1, '1', '(1)立即显示', '(1)立即顯示', '(1) Instant');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 2, '2', '(2)左移', '(2)左移', '(2) Move left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 3, '3', '(3)上移', '(3)上移', '(3) Move up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 4, '4', '(4)下移', '(4)下移', '(4) Move down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 5, '5', '(5)上拉', '(5)上拉', '(5) Wipe up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 6, '6', '(6)下拉', '(6)下拉', '(6) Wipe down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 7, '7', '(7)左覆', '(7)左覆蓋', '(7) Cover left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 8, '8', '(8)右覆', '(8)右覆蓋', '(8) Cover right');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 9, '9', '(9)中覆', '(9)中間覆蓋', '(9) Cover to center');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 10, 'a', '(a)中开', '(a)中間展開', '(a) Open from center');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 11, 'b', '(b)水平百页', '(b)水平百葉', '(b) Horizontal blinds');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 12, 'c', '(c)垂直百页', '(c)垂直百葉', '(c) Vertical blinds');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 13, 'd', '(d)上下开', '(d)上下展開', '(d) Open up and down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 14, 'e', '(e)上下合', '(e)上下閉合', '(e) Close from top and bottom');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 15, 'f', '(f)连续左移', '(f)連續左移', '(f) Scroll left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 16, 'g', '(g)连续上移', '(g)連續上移', '(g) Scroll up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 17, 'h', '(h)连续下移', '(h)連續下移', '(h) Scroll down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 18, 'i', '(i)闪烁', '(i)閃爍', '(i) Flash');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 19, 'j', '(j)交叉合闭', '(j)交叉閉合', '(j) Interlaced close');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 20, 'k', '(k)左镭射', '(k)左雷射', '(k) Laser left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 21, 'l', '(l)上镭射', '(l)上雷射', '(l) Laser up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 22, 'm', '(m)加速左移', '(m)加速左移', '(m) Accelerating move left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 23, 'n', '(n)马拉车', '(n)馬拉車', '(n) Pull in');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 24, 'o', '(o)左斜拉', '(o)左斜拉', '(o) Diagonal wipe left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 25, 'p', '(p)扇形展开', '(p)扇形展開', '(p) Fan open');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 26, 'q', '(q)中心展开', '(q)中心展開', '(q) Expand from center');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 27, 'r', '(r)打字效果(手形)', '(r)打字效果(手形)', '(r) Typing (hand)');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 28, 's', '(s)打字(光标)', '(s)打字(游標)', '(s) Typing (cursor)');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 29, 't', '(t)失量下拉', '(t)向量下拉', '(t) Vector wipe down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 30, 'u', '(u)破碎下拉', '(u)破碎下拉', '(u) Shatter wipe down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 31, 'v', '(v)失量上拉', '(v)向量上拉', '(v) Vector wipe up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 32, 'w', '(w)破碎上拉', '(w)破碎上拉', '(w) Shatter wipe up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 33, 'z', '(z)逐字显示', '(z)逐字顯示', '(z) Character by character');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('显示方式', 34, '\', '(\)逐行显示', '(\)逐行顯示', '(\) Line by line');

-- Exit effects: 0-21 codes 0-9, a-l
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 0, '0', '随机', '隨機', 'Random');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 1, '1', '不清屏', '不清除', 'No clear');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 2, '2', '直接退出', '直接退出', 'Exit at once');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 3, '3', '向左清屏', '向左清除', 'Clear to left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 4, '4', '向右清屏', '向右清除', 'Clear to right');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 5, '5', '向上清屏', '向上清除', 'Clear upward');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 6, '6', '向下清屏', '向下清除', 'Clear downward');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 7, '7', '水平百页清屏', '水平百葉清除', 'Horizontal blinds clear');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 8, '8', '垂直百页清屏', '垂直百葉清除', 'Vertical blinds clear');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 9, '9', '从中间向2边清', '從中間向兩邊清除', 'Clear from center to sides');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 10, 'a', '从两边向中间清', '從兩邊向中間清除', 'Clear from sides to center');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 11, 'b', '从中间向上下清', '從中間向上下清除', 'Clear from center up and down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 12, 'c', '从上下向中间清', '從上下向中間清除', 'Clear from top and bottom to center');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 13, 'd', '左移退出', '左移退出', 'Move out left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 14, 'e', '下移退出', '下移退出', 'Move out down');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 15, 'f', '上移退出', '上移退出', 'Move out up');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 16, 'g', '左斜清屏', '左斜清除', 'Diagonal clear left');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 17, 'h', '扇形展开清', '扇形展開清除', 'Fan clear');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 18, 'i', '右移退出', '右移退出', 'Move out right');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 19, 'j', '渐隐退出', '漸隱退出', 'Fade out');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 20, 'k', '右移渐隐', '右移漸隱', 'Move right and fade');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('退出方式', 21, 'l', '左移渐隐', '左移漸隱', 'Move left and fade');

-- Borders: 0-11 codes 0-9, a, b
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 0, '0', '随机', '隨機', 'Random');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 1, '1', '无边框', '無邊框', 'No border');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 2, '2', '旋转边框(4点)', '旋轉邊框(4點)', 'Rotating border (4 dots)');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 3, '3', '旋转边框(2点)', '旋轉邊框(2點)', 'Rotating border (2 dots)');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 4, '4', '旋转双线', '旋轉雙線', 'Rotating double line');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 5, '5', '旋转单线', '旋轉單線', 'Rotating single line');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 6, '6', '固定方框', '固定方框', 'Fixed frame');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 7, '7', '闪烁边框', '閃爍邊框', 'Flashing border');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 8, '8', '旋转边框(8点)', '旋轉邊框(8點)', 'Rotating border (8 dots)');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 9, '9', '逆时针双线', '逆時針雙線', 'Counterclockwise double line');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 10, 'a', '一条虚线', '一條虛線', 'Dashed line');
insert into 方式(属性, 排序, 序号, 简体, 繁体, 英文) values ('边框', 11, 'b', '变色边框(双色有效)', '變色邊框(雙色有效)', 'Color-changing border (two-color screens)');
