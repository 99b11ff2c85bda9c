// The page's word that it takes input: set once the first frame after the
// load has been drawn (a click that comes sooner may be lost on its way to
// a renderer that has not yet painted, most of all on a busy machine).
var pageReady = false;
window.addEventListener('load', function () {
  requestAnimationFrame(function () { requestAnimationFrame(function () { pageReady = true; }); });
});
