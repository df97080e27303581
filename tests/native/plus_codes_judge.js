// Writes plus codes of random places and the centre the Open Location Code library decodes each to:
//   node plus_codes_judge.js COUNT SEED
// One line each: the code, the centre's latitude and longitude. The library is the npm package
// open-location-code, which scripts/setup.sh installs (NODE_PATH names its folder).
const { OpenLocationCode } = require("open-location-code");
const olc = new OpenLocationCode();
const count = Number(process.argv[2]), seed = Number(process.argv[3]);
// A small seeded generator (mulberry32), so that a run can be repeated.
let state = seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const lines = [];
for (let i = 0; i < count; ++i) {
  const lat = -90 + 180 * random(), lon = -180 + 360 * random();
  const length = 10 + Math.floor(random() * 6);
  const code = olc.encode(lat, lon, length);
  const area = olc.decode(code);
  lines.push(`${code} ${area.latitudeCenter.toPrecision(17)} ${area.longitudeCenter.toPrecision(17)}`);
}
process.stdout.write(lines.join("\n") + "\n");
