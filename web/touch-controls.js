// The touch controls: a d-pad under one thumb, button 1 under the other, Escape and F2 small and
// out of their way. They press the game's own keys (Module.zqTouchKey), so a direction on the pad
// gives the pad bits its arrow keys would, and a diagonal gives two. Each control follows its own
// touch point, so a player can move and press at once; a finger may slide across the pad from
// one direction to another without lifting.
'use strict';

window.ZqTouchControls = (function() {
  // Eighths of a turn from "right", clockwise (the page's y grows downwards).
  var Directions = [
    ['ArrowRight'], ['ArrowRight', 'ArrowDown'], ['ArrowDown'], ['ArrowDown', 'ArrowLeft'],
    ['ArrowLeft'], ['ArrowLeft', 'ArrowUp'], ['ArrowUp'], ['ArrowUp', 'ArrowRight'],
  ];
  // A touch this close to the pad's centre (a fraction of its side) holds no direction.
  var DeadZone = 0.15;
  var ButtonVibrationMs = 12;
  var ArmOfKey = {ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right'};

  function pressKey(code, down) {
    if (window.Module && Module.zqTouchKey) Module.zqTouchKey(code, down);
  }

  // A key pressed and let go at once: the game's next sample still sees it, once.
  function tapKey(code) {
    pressKey(code, true);
    pressKey(code, false);
  }

  // The keys a touch at (x, y) on the pad holds.
  function keysAt(pad, x, y) {
    var box = pad.getBoundingClientRect();
    var dx = x - (box.left + box.width / 2);
    var dy = y - (box.top + box.height / 2);
    if (Math.hypot(dx, dy) < DeadZone * box.width) return [];
    var eighth = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
    return Directions[(eighth + 8) % 8];
  }

  function attachPad(pad) {
    var pointer = null;
    var held = [];
    function hold(keys) {
      held.forEach(function(code) { if (keys.indexOf(code) < 0) pressKey(code, false); });
      keys.forEach(function(code) { if (held.indexOf(code) < 0) pressKey(code, true); });
      held = keys;
      pad.querySelectorAll('.arm').forEach(function(arm) { arm.classList.remove('held'); });
      keys.forEach(function(code) { pad.querySelector('.' + ArmOfKey[code]).classList.add('held'); });
    }
    function release(event) {
      if (event.pointerId !== pointer) return;
      pointer = null;
      hold([]);
    }
    pad.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      if (pointer !== null) return;
      pointer = event.pointerId;
      // The pad keeps following this finger wherever it slides.
      try { pad.setPointerCapture(pointer); } catch (e) {}
      hold(keysAt(pad, event.clientX, event.clientY));
    });
    pad.addEventListener('pointermove', function(event) {
      if (event.pointerId !== pointer) return;
      event.preventDefault();
      var keys = keysAt(pad, event.clientX, event.clientY);
      if (keys.join() !== held.join()) hold(keys);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      pad.addEventListener(type, release);
    });
  }

  function attachButton(button, code, options) {
    var pointer = null;
    button.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      if (pointer !== null) return;
      pointer = event.pointerId;
      try { button.setPointerCapture(pointer); } catch (e) {}
      button.classList.add('held');
      pressKey(code, true);
      if (options.vibrate() && navigator.vibrate) navigator.vibrate(ButtonVibrationMs);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      button.addEventListener(type, function(event) {
        if (event.pointerId !== pointer) return;
        pointer = null;
        button.classList.remove('held');
        pressKey(code, false);
      });
    });
  }

  // options: {root, pad, button, escape, f2, vibrate() -> bool, onEscape(), onShown(shown)}
  function attach(options) {
    attachPad(options.pad);
    attachButton(options.button, 'KeyZ', options);
    options.escape.addEventListener('click', options.onEscape);
    options.f2.addEventListener('click', function() { tapKey('F2'); });
    // No long-press menu and no selection on the controls.
    options.root.addEventListener('contextmenu', function(event) { event.preventDefault(); });

    // The first touch shows the controls; a key or a game controller hides them again.
    var shown = false;
    function show(value) {
      if (value === shown) return;
      shown = value;
      options.root.hidden = !value;
      options.onShown(value);
    }
    window.addEventListener('pointerdown', function(event) {
      if (event.pointerType === 'touch') show(true);
    }, true);
    window.addEventListener('keydown', function() { show(false); }, true);
    window.addEventListener('gamepadconnected', function() { show(false); });
    // A phone shows them from the start: a new player there has no key to press.
    if (window.matchMedia && matchMedia('(hover: none) and (pointer: coarse)').matches) show(true);
    return {tapKey: tapKey};
  }

  return {attach: attach, keysAt: keysAt};
})();
