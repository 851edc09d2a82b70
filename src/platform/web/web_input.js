// Keyboard and game controllers. Keys are known by their place on the keyboard
// (KeyboardEvent.code), so the arrows, the keypad and Z are where a player expects them whatever
// the layout. A key that goes down and up between two samples of the game is still seen by the
// next sample: a quick tap is never lost between display frames. The page's touch controls press
// the same keys through Module.zqTouchKey(code, down), so a touch means what its key means.
mergeInto(LibraryManager.library, {
  $ZqInput: {
    watched: {},   // code -> true: the game's keys, which the page keeps from the browser
    down: {},      // code -> true while held
    touched: {},   // code -> true while a touch control holds it
    latched: {},   // code -> true: went down since the last sample
    listening: false,

    listen: function() {
      if (ZqInput.listening || typeof window === 'undefined') return;
      ZqInput.listening = true;
      // Typing in a field of the page (a name for the board) is no key of the game's.
      var typing = function(event) {
        return event.target && event.target.tagName === 'INPUT' && event.target.type === 'text';
      };
      window.addEventListener('keydown', function(event) {
        if (!ZqInput.watched[event.code] || typing(event)) return;
        // Arrows would scroll the page, F-keys and Escape have browser meanings.
        event.preventDefault();
        ZqInput.down[event.code] = true;
        ZqInput.latched[event.code] = true;
      });
      window.addEventListener('keyup', function(event) {
        if (!ZqInput.watched[event.code]) return;
        event.preventDefault();
        delete ZqInput.down[event.code];
      });
      // Keys released while the page had no focus never send their keyup.
      window.addEventListener('blur', function() { ZqInput.down = {}; });
      Module['zqTouchKey'] = function(code, down) {
        if (!ZqInput.watched[code]) return;
        if (down) {
          ZqInput.touched[code] = true;
          ZqInput.latched[code] = true;
        } else {
          delete ZqInput.touched[code];
        }
      };
    },
  },

  zqInputWatchKey__deps: ['$ZqInput'],
  zqInputWatchKey: function(code) {
    ZqInput.watched[UTF8ToString(code)] = true;
    ZqInput.listen();
  },

  zqInputKeyHeld__deps: ['$ZqInput'],
  zqInputKeyHeld: function(code) {
    var name = UTF8ToString(code);
    return ZqInput.down[name] || ZqInput.touched[name] || ZqInput.latched[name] ? 1 : 0;
  },

  zqInputSampleTaken__deps: ['$ZqInput'],
  zqInputSampleTaken: function() { ZqInput.latched = {}; },

  // The first connected controller. With the standard mapping the d-pad is buttons 12 to 15 and
  // the south button is 0; any other controller offers its first button and first two axes.
  zqInputReadGamepad: function(out) {
    if (typeof navigator === 'undefined' || !navigator.getGamepads) return 0;
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || !pad.connected) continue;
      var pressed = function(index) {
        return index < pad.buttons.length && pad.buttons[index].pressed ? 1 : 0;
      };
      var axis = function(index) {
        if (index >= pad.axes.length) return 0;
        var value = Math.max(-1, Math.min(1, pad.axes[index]));
        return Math.round(value * 32767);
      };
      var standard = pad.mapping === 'standard';
      var words = out >> 2;
      HEAP32[words + 0] = standard ? pressed(12) : 0;
      HEAP32[words + 1] = standard ? pressed(13) : 0;
      HEAP32[words + 2] = standard ? pressed(14) : 0;
      HEAP32[words + 3] = standard ? pressed(15) : 0;
      HEAP32[words + 4] = pressed(0);
      HEAP32[words + 5] = axis(0);
      HEAP32[words + 6] = axis(1);
      return 1;
    }
    return 0;
  },
});
