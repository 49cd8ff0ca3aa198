import { useRef, useState } from "preact/hooks";
import {
  type OnProgress,
  applyOfficialCodexConfig,
  deleteCodexAccount,
  importCodexAccount,
  listCodexAccounts,
  openExternalUrl,
  refreshCodexAccount,
  startCodexLogin,
} from "../commands";
import type { Account } from "../commands";
import { messageOf } from "../invoke";
import type { Client } from "./clients";
import { useQuery } from "./query";
import { useTask, type Task } from "./task";

export type Accounts = ReturnType<typeof useAccounts>;

/** Codex's sign-ins. The task is named "add", or by the id of the account that it switches to. */
export function useAccounts(codex: Client) {
  const list = useQuery(listCodexAccounts);
  const task = useTask();
  const [authorizeUrl, setAuthorizeUrl] = useState<string>();
  const cancelled = useRef(false);

  /** So that the user can switch back to it. What cannot be imported, the switch itself backs up. Gives the list. */
  async function keepPresentLogin() {
    const accounts = await list.refresh();
    if (accounts.some(({ active }) => active)) return accounts;
    return importCodexAccount().then(
      () => list.refresh().catch(() => accounts),
      () => accounts,
    );
  }

  async function addThroughBrowser(report: OnProgress) {
    // Else the switch would refuse only once the user has signed in.
    if (await codex.checkRunning())
      throw new Error(
        "Codex 正在运行。它会在退出时把自己内存里的登录态写回 auth.json，新添加的账号会被覆盖。请先完全退出 Codex（含托盘）再添加账号。",
      );
    await keepPresentLogin();
    cancelled.current = false;
    const login = startCodexLogin((progress) => setAuthorizeUrl(progress.authorizeUrl));
    const { account, notice } = await login.finally(() => setAuthorizeUrl(undefined));
    report({ percent: null, detail: `正在切换到 ${account.email}…` });
    // Codex may have been started meanwhile.
    const said = notice ?? "";
    return switchCodex(account.accountId).then(
      (message) => said + message,
      (error) => {
        throw new Error(`${said}已添加 ${account.email}，但没有切换过去：${messageOf(error)}`);
      },
    );
  }

  async function switchCodex(accountId: string) {
    const accounts = await keepPresentLogin();
    // Its refresh token may be spent: the sign-in service tells, and renews the login where it holds.
    if (accounts.find((account) => account.accountId === accountId)?.signedOut)
      await refreshCodexAccount(accountId).finally(list.reload);
    const reload = () => Promise.all([list.reload(), codex.status.reload()]);
    const { message } = await applyOfficialCodexConfig(accountId).finally(reload);
    codex.task.dismiss();
    return `${message}下次打开时生效。`;
  }

  return {
    list,
    task,

    switchTo: (accountId: string) => task.run(accountId, "正在切换…", () => switchCodex(accountId)),

    /** Also how a second member of a workspace makes room: the list keeps one person of each. */
    remove: ({ accountId, email }: Account) =>
      task.run(accountId, "正在删除…", async () => {
        await deleteCodexAccount(accountId).finally(list.reload);
        return `已从列表中删除 ${email}。`;
      }),

    add: () =>
      task.run("add", "请在浏览器中完成登录…", (report) =>
        addThroughBrowser(report).catch((error) => {
          // What the user asked for is nothing to alert them about.
          if (cancelled.current) return messageOf(error);
          // Whatever Codex's own work said before is older.
          codex.task.dismiss();
          throw error;
        }),
      ),

    /** The sign-in through the browser, while it is under way. Closing the window would end it. */
    adding: task.busy?.name === "add" ? task.busy : undefined,

    /** Present while the browser is waited for. */
    cancel: authorizeUrl
      ? () => {
          cancelled.current = true;
          return openExternalUrl(cancelUrlOf(authorizeUrl)).catch((error) => {
            cancelled.current = false;
            throw error;
          });
        }
      : undefined,
  };
}

/** No command ends the wait, but the listener that the browser returns to has a page that does. */
function cancelUrlOf(authorizeUrl: string) {
  return new URL("/cancel", new URL(authorizeUrl).searchParams.get("redirect_uri")!).href;
}

const signInWorkOf = ({ busy }: Task) => busy && (busy.name === "add" ? "正在添加官方账号" : "正在切换官方账号");

/** Why Codex is not to be opened meanwhile: it would keep its own sign-in, and the new one would not take effect. */
export function launchWaitOf(task: Task, codex: Client) {
  const work = signInWorkOf(task);
  if (!work) return undefined;
  return codex.running ? `${work}，但 ${codexRunsCaveat}` : `${work}，完成后才能打开 Codex。`;
}

/** What the user is to know before they finish signing in. */
export const codexRunsCaveat = "Codex 正在运行，新的登录不会生效：请先停止 Codex。";

/** Why no gateway is to be connected meanwhile, or a connection changed (`action`): the switch at the end would write
 * over it. */
export const connectWaitOf = (task: Task, action: string) =>
  signInWorkOf(task) && `${signInWorkOf(task)}，完成后才能${action}。`;

/** A sign-in that did not take effect. */
export const failedSignInOf = (task: Task) => (task.outcome?.name === "add" && task.outcome.failed ? task : undefined);
